"""ShiftMatrixNode: sockets and line by useList, and calcMatrices against the host's
Matrix.Translation of each vector."""

import math

import pytest

import bpy
from bpy.props import BoolProperty
from floattools import f32, same
from kalvor.base_types import KalvorNode
from kalvor.data_structures.lists.core_lists import EulerList, Matrix4x4List, Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.matrix.shift_matrix import ShiftMatrixNode
from mathutils import Matrix, Vector

INF, NAN = math.inf, math.nan
LIST_LINE = "matrices = self.calcMatrices(translations)"
SINGLE_LINE = "matrix = Matrix.Translation(translation)"


def sockets(group):
    return [(s.dataType, s.name, s.identifier) for s in group]


def rows(matrix):
    return [list(row) for row in matrix]


def shift(x, y, z):
    return [[1, 0, 0, x], [0, 1, 0, y], [0, 0, 1, z], [0, 0, 0, 1]]


def test_class_shape():
    cls = ShiftMatrixNode
    assert cls.__bases__ == (bpy.types.Node, KalvorNode)
    assert (cls.bl_idname, cls.bl_label, cls.__module__) == (
        "kv_ShiftMatrixNode", "Shift Matrix", "kalvor.nodes.matrix.shift_matrix")
    [(name, useList)] = cls.__annotations__.items()
    assert name == "useList" and useList.function is BoolProperty
    assert useList.keywords == {"default": False, "update": KalvorNode.updateSockets}
    for absent in ("draw", "execute", "getExecutionFunctionName"):
        assert not hasattr(cls, absent)


@pytest.mark.parametrize("useList, inputs, outputs, line", [
    (False, [("Vector", "Translation", "translation")], [("Matrix", "Matrix", "matrix")], SINGLE_LINE),
    (True, [("Vector List", "Translations", "translations")], [("Matrix List", "Matrices", "matrices")],
     LIST_LINE),
])
def test_sockets_and_line_follow_use_list(useList, inputs, outputs, line):
    node = ShiftMatrixNode()
    node.useList = useList
    assert (sockets(node.inputs), sockets(node.outputs)) == (inputs, outputs)
    code = node.getExecutionCode()
    assert type(code) is str and code == line


def test_the_line_is_read_from_use_list_at_each_call():
    node = ShiftMatrixNode()
    assert [node.getExecutionCode(), setattr(node, "useList", True), node.getExecutionCode()] == [
        SINGLE_LINE, None, LIST_LINE]


def test_single_vector_runs_through_the_host_translation():
    result = runNode(ShiftMatrixNode(), {"translation": Vector((1, -2, 0.5))})
    assert result == {"matrix": Matrix.Translation((1, -2, 0.5))}


def test_a_linked_list_switches_the_node_to_lists():
    node = ShiftMatrixNode()
    vectors = Vector3DList.fromValues([(1, 2, 3), (4, 5, 6)])
    result = runNode(node, {"translations": vectors}, linked={"translation": "Vector List"})
    assert node.useList and sockets(node.outputs) == [("Matrix List", "Matrices", "matrices")]
    assert [rows(m) for m in result["matrices"]] == [shift(1, 2, 3), shift(4, 5, 6)]


@pytest.mark.parametrize("vectors", [
    [],
    [(1, 2, 3)],
    [(0.1, -0.0, 1e-45), (INF, -INF, 3.4028234663852886e38), (0, 0, 0), (-7.5, 2 ** 24 + 2, 1e30)],
    [(i, -i, i / 8) for i in range(1000)],
])
def test_calc_matrices_gives_one_shift_matrix_per_vector(vectors):
    result = ShiftMatrixNode().calcMatrices(Vector3DList.fromValues(vectors))
    assert type(result) is Matrix4x4List and len(result) == len(vectors)
    for matrix, vector in zip(result, vectors):
        expected = shift(*(f32(c) for c in vector))
        assert all(same(a, b) for row, want in zip(rows(matrix), expected) for a, b in zip(row, want))


def test_nan_passes_into_its_own_matrix_alone():
    [first, second] = ShiftMatrixNode().calcMatrices(Vector3DList.fromValues([(NAN, 1, 2), (3, 4, 5)]))
    assert math.isnan(first[0][3]) and [first[1][3], first[2][3]] == [1, 2]
    assert rows(second) == shift(3, 4, 5)


def test_calc_matrices_takes_a_subclass_and_the_keyword_and_leaves_the_input():
    class Mine(Vector3DList):
        pass

    vectors = Mine.fromValues([(1, 2, 3)])
    assert [rows(m) for m in ShiftMatrixNode().calcMatrices(vectors=vectors)] == [shift(1, 2, 3)]
    assert list(vectors) == [Vector((1, 2, 3))]


@pytest.mark.parametrize("value, given", [
    (None, "NoneType"), ([(1, 2, 3)], "list"), (Matrix4x4List(), "Matrix4x4List"), (EulerList(), "EulerList"),
    (Vector((1, 2, 3)), "Vector"),
])
def test_calc_matrices_refuses_other_values_naming_vectors(value, given):
    with pytest.raises(TypeError, match=r"'vectors'.*Vector3DList.*" + given):
        ShiftMatrixNode().calcMatrices(value)


@pytest.mark.parametrize("args, kwargs", [
    ((), {}), ((Vector3DList(), Vector3DList()), {}), ((), {"translations": Vector3DList()}),
])
def test_calc_matrices_wrong_arguments(args, kwargs):
    with pytest.raises(TypeError):
        ShiftMatrixNode().calcMatrices(*args, **kwargs)
