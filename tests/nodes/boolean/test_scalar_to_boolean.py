"""ScalarToBooleanNode: sockets by useList, its two lines, and the list conversion."""

import math

import pytest

import bpy
from kalvor.base_types import KalvorNode
from kalvor.data_structures.lists.core_lists import BooleanList, CharList, DoubleList, FloatList
from kalvor.execution import runNode
from kalvor.nodes.boolean.scalar_to_boolean import ScalarToBooleanNode

NAN, INF = float("nan"), float("inf")


def test_class_shape():
    cls = ScalarToBooleanNode
    assert cls.__bases__ == (bpy.types.Node, KalvorNode)
    assert (cls.bl_idname, cls.bl_label) == ("kv_ScalarToBooleanNode", "Scalar to Boolean")
    [(name, useList)] = cls.__annotations__.items()
    assert name == "useList" and useList.function is bpy.props.BoolProperty
    assert useList.keywords == {"update": KalvorNode.updateSockets, "default": False}
    assert not hasattr(cls, "draw") and not hasattr(cls, "execute")


@pytest.mark.parametrize("useList, inputs, outputs, line", [
    (False, [("Float", "Number", "number")], [("Boolean", "Boolean", "boolean")], "boolean = bool(number)"),
    (True, [("Float List", "Numbers", "numbers")], [("Boolean List", "Booleans", "booleans")],
     "booleans = self.convertToBooleanList(numbers)"),
])
def test_sockets_and_line_follow_use_list(useList, inputs, outputs, line):
    node = ScalarToBooleanNode()
    node.useList = useList
    assert [(s.dataType, s.name, s.identifier) for s in node.inputs] == inputs
    assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == outputs
    assert node.getExecutionCode() == line


@pytest.mark.parametrize("number, expected", [
    (0.0, False), (-0.0, False), (NAN, True), (-INF, True), (5e-324, True), (1.5, True),
])
def test_single_value_line(number, expected):
    assert runNode(ScalarToBooleanNode(), {"number": number}) == {"boolean": expected}


def test_vectorization_switches_to_lists():
    node = ScalarToBooleanNode()
    result = runNode(node, {"numbers": DoubleList.fromValues([0.0, 2.0])}, linked={"number": "Float List"})
    assert node.useList and list(result["booleans"]) == [False, True]


@pytest.mark.parametrize("values, expected", [
    ([], []),
    ([0.0, -0.0, 1.5, NAN, -INF, 5e-324], [False, False, True, True, True, True]),
    ([INF, -1e-320, 1e308, -0.0] * 5, [True, True, True, False] * 5),
])
def test_list_conversion(values, expected):
    result = ScalarToBooleanNode().convertToBooleanList(DoubleList.fromValues(values))
    assert type(result) is BooleanList and list(result) == expected
    assert list(result.getMemoryView()) == [int(e) for e in expected]


def test_list_conversion_takes_a_subclass_and_the_keyword():
    class Mine(DoubleList):
        pass

    assert list(ScalarToBooleanNode().convertToBooleanList(inList=Mine.fromValues([0, 3]))) == [False, True]


@pytest.mark.parametrize("args, kwargs", [
    ((FloatList.fromValues([1.0]),), {}), (([1.0],), {}), ((None,), {}), ((CharList(),), {}),
    ((), {}), ((DoubleList(), DoubleList()), {}), ((), {"numbers": DoubleList()}),
])
def test_list_conversion_refuses(args, kwargs):
    with pytest.raises(TypeError):
        ScalarToBooleanNode().convertToBooleanList(*args, **kwargs)


def test_the_input_is_not_changed():
    values = DoubleList.fromValues([NAN, 0.0])
    ScalarToBooleanNode().convertToBooleanList(values)
    assert math.isnan(values[0]) and values[1] == 0.0 and len(values) == 2
