"""The tree executor: its two-form nodes (a method name or None for the lines), inputs passed on
through outputs of the same identifier, bake lines, and the values it refuses."""

import pytest

import bpy
from bpy.props import BoolProperty
from kalvor.base_types import KalvorNode
from kalvor.data_structures.lists.core_lists import DoubleList, FloatList, Matrix4x4List
from kalvor.execution import bakeLines, runNode
from kalvor.nodes.number.float_ops import FloatOpsNode
from kalvor.nodes.number.range_remap import RangeRemapNode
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


class DoubleListKind(DoubleList):
    pass


def floatOps(operation="Add"):
    node = FloatOpsNode()
    node.operation = operation
    return node


def doubles(*values):
    return DoubleList.fromValues(values)


# (inputs, linked, the refusal): a value that does not fit its socket never reaches the node.
MISFITS = [
    ({"a": doubles(1, 2), "b": doubles(10, 20)}, {},
     "kv_FloatOpsNode: input 'a' (Float) expected a single value, got DoubleList; "
     "if a list is linked there, say so: linked={'a': 'Float List'}"),
    ({"a": 3.0}, {"a": "Float List"},
     "kv_FloatOpsNode: input 'a' (Float List) expected DoubleList, got float"),
    ({"a": FloatList.fromValues([1])}, {"a": "Float List"},
     "kv_FloatOpsNode: input 'a' (Float List) expected DoubleList, got FloatList"),
    # what is linked is told already: no advice
    ({"a": 1.0, "b": doubles(1)}, {"b": "Float"},
     "kv_FloatOpsNode: input 'b' (Float) expected a single value, got DoubleList"),
]


@pytest.mark.parametrize("inputs, linked, message", MISFITS)
def test_a_value_that_does_not_fit_its_socket_is_refused(inputs, linked, message):
    with pytest.raises(TypeError) as refused:
        runNode(floatOps(), inputs, linked=linked)
    assert str(refused.value) == message


@pytest.mark.parametrize("useObjectList, inputs, message", [
    (True, {"objects": bpy.types.Object()},
     "kv_WriterProbe: input 'objects' (Object List) expected list, got Object"),
    (False, {"object": [bpy.types.Object()]},
     "kv_WriterProbe: input 'object' (Object) expected a single value, got list; "
     "if a list is linked there, say so: linked={'object': 'Object List'}"),
    (False, {"matrix": Matrix4x4List.fromValues([MOVED])},
     "kv_WriterProbe: input 'matrix' (Matrix) expected a single value, got Matrix4x4List; "
     "if a list is linked there, say so: linked={'matrix': 'Matrix List'}"),
])
def test_lists_of_every_kind_are_told_from_single_values(useObjectList, inputs, message):
    node = writerClass()()
    node.useObjectList = useObjectList
    with pytest.raises(TypeError) as refused:
        runNode(node, inputs)
    assert str(refused.value) == message


def test_a_subclass_of_the_socket_list_fits():
    result = runNode(floatOps(), {"a": DoubleListKind.fromValues([1, 2]), "b": 1.0}, linked={"a": "Float List"})
    assert list(result["result"]) == [2.0, 3.0]


def test_an_unknown_input_names_the_inputs_the_node_has_now():
    # Linking a list renames the input: the name of the single-value socket is gone.
    with pytest.raises(KeyError) as unknown:
        runNode(RangeRemapNode(), {"value": doubles(1, 2)}, linked={"value": "Float List"})
    assert unknown.value.args[0] == (
        "kv_RangeRemapNode has no input 'value'; its inputs are now 'values', 'inMin', 'inMax', "
        "'outMin', 'outMax'")
    result = runNode(RangeRemapNode(), {"values": doubles(0.5)}, linked={"value": "Float List"})
    assert list(result["newValues"]) == [0.5]
