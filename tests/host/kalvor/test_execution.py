"""The tree executor's two-form nodes: a method name or None for the lines, inputs passed on
through outputs of the same identifier, and bake lines."""

import pytest

import bpy
from bpy.props import BoolProperty
from kalvor.base_types import KalvorNode
from kalvor.data_structures.lists.core_lists import Matrix4x4List
from kalvor.execution import bakeLines, runNode
from kalvor.sockets.info import isList
from mathutils import Matrix

MOVED = Matrix.Translation((1, 2, 3))


def perObject(node, line):
    """`line` for the object input, or for each of its objects: lazily, as the nodes give lines."""
    if isList(node.inputs[0].dataType):
        yield "for object in objects:"
        yield "    " + line
    else:
        yield line


def writerClass(**namespace):
    """Writes matrices into objects: lines for one matrix, a method for a list; its output is the
    object input passed on."""

    def create(self):
        self.newInputGroup(self.useObjectList, ("Object", "Object", "object"),
                           ("Object List", "Objects", "objects"))
        self.newInputGroup(self.useMatrixList, ("Matrix", "Matrix", "matrix"),
                           ("Matrix List", "Matrices", "matrices"))
        self.newOutputGroup(self.useObjectList, ("Object", "Object", "object"),
                            ("Object List", "Objects", "objects"))

    def getExecutionFunctionName(self):
        return "execute_List" if isList(self.inputs[1].dataType) else None

    def getExecutionCode(self):
        return perObject(self, "object.matrix_basis = matrix")

    def execute_List(self, objects, matrices):
        for target, matrix in zip(objects, matrices):
            target.matrix_basis = matrix
        return objects

    def getBakeCode(self):
        return perObject(self, "object.keyframe_insert('location')")

    contents = {"create": create, "getExecutionFunctionName": getExecutionFunctionName,
                "getExecutionCode": getExecutionCode, "execute_List": execute_List,
                "getBakeCode": getBakeCode,
                "__annotations__": {"useObjectList": BoolProperty(update=KalvorNode.updateSockets),
                                    "useMatrixList": BoolProperty(update=KalvorNode.updateSockets)},
                "bl_idname": "kv_WriterProbe", "bl_label": "Writer Probe"}
    contents.update(namespace)
    return type("WriterProbeNode", (bpy.types.Node, KalvorNode), contents)


@pytest.mark.parametrize("useObjectList, useMatrixList", [(False, False), (True, False), (True, True)])
@pytest.mark.parametrize("bake", [False, True])
def test_both_forms_pass_the_objects_on_and_bake_on_request(useObjectList, useMatrixList, bake):
    node = writerClass()()
    node.useObjectList, node.useMatrixList = useObjectList, useMatrixList
    objects = [bpy.types.Object("A"), bpy.types.Object("B")]
    given = objects if useObjectList else objects[0]
    matrices = Matrix4x4List.fromValues([MOVED, MOVED]) if useMatrixList else MOVED
    identifier = "objects" if useObjectList else "object"
    outputs = runNode(node, {identifier: given, node.inputs[1].identifier: matrices}, bake=bake)
    assert outputs == {identifier: given} and outputs[identifier] is given
    written = objects if useObjectList else objects[:1]
    assert all(target.matrix_basis == MOVED for target in written)
    assert [target.keyframes for target in written] == [
        [("location", MOVED.to_translation())] if bake else []] * len(written)


def test_bake_lines_see_the_outputs_of_the_node():
    def create(self):
        self.newInput("Object", "Object", "object")
        self.newOutput("Matrix", "Matrix", "matrix")

    target = bpy.types.Object()
    node = writerClass(create=create, getExecutionFunctionName=lambda self: None,
                       getExecutionCode=lambda self: "matrix = Matrix.Translation((4, 5, 6))",
                       getBakeCode=lambda self: "object.matrix_basis = matrix")()
    assert runNode(node, {"object": target}, bake=True)["matrix"] == Matrix.Translation((4, 5, 6))
    assert target.matrix_basis == Matrix.Translation((4, 5, 6))


def test_without_bake_lines_baking_only_runs_the_node():
    cls = writerClass()
    del cls.getBakeCode
    target = bpy.types.Object()
    assert runNode(cls(), {"object": target, "matrix": MOVED}, bake=True) == {"object": target}
    assert target.keyframes == []


@pytest.mark.parametrize("lines, expected", [
    ("a = 1", ["a = 1"]), (iter(["a = 1", "b = 2"]), ["a = 1", "b = 2"]), ([], [])])
def test_bake_lines_are_one_string_or_an_iterable(lines, expected):
    assert bakeLines(writerClass(getBakeCode=lambda self: lines)()) == expected


def test_bake_lines_must_be_strings():
    with pytest.raises(TypeError, match="bake lines"):
        bakeLines(writerClass(getBakeCode=lambda self: [3])())


def test_a_failing_bake_line_passes_to_the_caller():
    node = writerClass(getBakeCode=lambda self: "object.keyframe_insert('colour')")()
    with pytest.raises(TypeError, match="colour"):
        runNode(node, {"object": bpy.types.Object(), "matrix": MOVED}, bake=True)
