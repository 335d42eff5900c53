"""MatrixCombineNode: its shape, the product in reverse list order in single precision, and its
argument checks."""

import itertools
import math
import random
import re

import numpy as np
import pytest

import bpy
from kalvor.base_types import KalvorNode
from kalvor.data_structures.lists.core_lists import Matrix4x4List, Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.matrix.merge_matrices import MatrixCombineNode
from mathutils import Euler, Matrix, Vector

MATRIX_LIST = "kalvor.data_structures.lists.core_lists.Matrix4x4List"


def diagonal(x, y, z):
    return Matrix(((x, 0, 0, 0), (0, y, 0, 0), (0, 0, z, 0), (0, 0, 0, 1)))


SCALE_2 = diagonal(2, 2, 2)
SHIFT_X = Matrix.Translation((1, 0, 0))
TURN_Z = Euler((0, 0, math.pi / 2)).to_matrix().to_4x4()


def rows(matrix):
    return [tuple(row) for row in matrix]


@pytest.fixture
def node():
    return MatrixCombineNode()


class TestClass:
    def test_shape(self):
        assert MatrixCombineNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert (MatrixCombineNode.bl_idname, MatrixCombineNode.bl_label) == (
            "kv_MatrixCombineNode", "Merge Matrices")
        assert MatrixCombineNode.__module__ == "kalvor.nodes.matrix.merge_matrices"

    def test_no_properties_and_no_draw(self):
        assert MatrixCombineNode.__annotations__ == {}
        assert "draw" not in vars(MatrixCombineNode) and "errorMessage" not in vars(MatrixCombineNode)

    def test_sockets(self, node):
        assert [(s.dataType, s.name, s.identifier) for s in node.inputs] == [
            ("Matrix List", "Matrices", "matrices")]
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [
            ("Matrix", "Result", "result")]
        assert node._socketEffects == []

    def test_runs_in_the_tree(self, node):
        assert runNode(node)["result"] == Matrix.Identity(4)  # the socket's default: an empty list
        lst = Matrix4x4List.fromValues([SHIFT_X, SCALE_2])
        assert runNode(node, {"matrices": lst})["result"] == SCALE_2 @ SHIFT_X


class TestProduct:
    @pytest.mark.parametrize("matrices, point, image", [
        ([], (1, 2, 3), (1, 2, 3)),
        ([SHIFT_X], (0, 0, 0), (1, 0, 0)),
        ([SCALE_2, SHIFT_X], (1, 0, 0), (3, 0, 0)),  # scaled first, then shifted
        ([SHIFT_X, SCALE_2], (1, 0, 0), (4, 0, 0)),
        ([SHIFT_X, TURN_Z], (0, 0, 0), (0, 1, 0)),
        ([TURN_Z, SHIFT_X], (0, 0, 0), (1, 0, 0)),
    ])
    def test_first_matrix_acts_first(self, node, matrices, point, image):
        result = node.execute(Matrix4x4List.fromValues(matrices))
        assert type(result) is Matrix
        assert all(math.isclose(a, b, abs_tol=1e-6) for a, b in zip(result @ Vector(point), image))

    def test_empty_list_gives_the_identity(self, node):
        assert node.execute(Matrix4x4List()) == Matrix.Identity(4)

    def test_one_matrix_is_copied(self, node):
        m = Matrix(((1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12), (13, 14, 15, 16.5)))
        assert node.execute(Matrix4x4List.fromValues([m])) == m

    @pytest.mark.parametrize("order", list(itertools.permutations(range(3))))
    def test_shifts_add_up_exactly_in_any_order(self, node, order):
        shifts = [Matrix.Translation(v) for v in ((1, 0, 0), (0, 2, 0), (0, 0, 3))]
        lst = Matrix4x4List.fromValues([shifts[i] for i in order])
        assert node.execute(lst) == Matrix.Translation((1, 2, 3))

    @pytest.mark.parametrize("count", [2, 3, 40])
    def test_against_a_single_precision_reference(self, node, count):
        rng = random.Random(count)
        stack = np.array([[[rng.uniform(-1.5, 1.5) for _ in range(4)] for _ in range(4)]
                          for _ in range(count)], dtype=np.float32)
        want = stack[-1]
        for m in stack[-2::-1]:
            want = (want @ m).astype(np.float32)
        got = np.array(rows(node.execute(Matrix4x4List.fromValues([Matrix(m.tolist()) for m in stack]))))
        assert np.allclose(got, want, rtol=1e-4, atol=1e-5 * np.abs(want).max())

    def test_input_is_unchanged(self, node):
        lst = Matrix4x4List.fromValues([SHIFT_X, TURN_Z, SCALE_2])
        before = list(lst)
        first, second = node.execute(lst), node.execute(lst)
        assert list(lst) == before
        assert first == second and first is not second

    def test_subclass_list(self, node):
        class Mine(Matrix4x4List):
            pass

        lst = Mine()
        lst.extend([SHIFT_X, SHIFT_X])
        assert type(lst) is Mine and node.execute(lst) == Matrix.Translation((2, 0, 0))

    def test_keyword(self, node):
        assert node.execute(matrices=Matrix4x4List.fromValues([SHIFT_X])) == SHIFT_X


class TestArguments:
    @pytest.mark.parametrize("value, got", [
        (None, "NoneType"), ([SHIFT_X], "list"), (SHIFT_X, "Matrix"),
        (Vector3DList(), "kalvor.data_structures.lists.core_lists.Vector3DList")])
    def test_not_a_matrix_list(self, node, value, got):
        message = "Argument 'matrices' has incorrect type (expected {}, got {})".format(MATRIX_LIST, got)
        with pytest.raises(TypeError, match="^" + re.escape(message) + "$"):
            node.execute(value)

    @pytest.mark.parametrize("args, kwargs", [
        ((), {}), ((Matrix4x4List(), Matrix4x4List()), {}), ((Matrix4x4List(),), {"matrices": Matrix4x4List()}),
        ((), {"lst": Matrix4x4List()})])
    def test_call_errors(self, node, args, kwargs):
        with pytest.raises(TypeError):
            node.execute(*args, **kwargs)

    def test_self_is_checked(self):
        with pytest.raises(TypeError):
            MatrixCombineNode.execute(object(), Matrix4x4List())
