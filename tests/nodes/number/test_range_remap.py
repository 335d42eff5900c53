"""RangeRemapNode: sockets and lines for every property setting, the single-value lines and the two
list methods, their documented differences, argument checks and callbacks that change the input."""

import math
import random

import pytest

import bpy
from kalvor.algorithms.interpolations.implementations import Linear, PyInterpolation
from kalvor.base_types import KalvorNode
from kalvor.data_structures.lists.core_lists import DoubleList, FloatList
from kalvor.execution import runNode
from kalvor.nodes.number.range_remap import RangeRemapNode

NAN = float("nan")
INF = float("inf")
CONTEXT = "kalvor.algorithms.interpolations.implementations.PyInterpolation.evaluate"


def node(useValueList=False, clampInput=True, useInterpolation=False):
    made = RangeRemapNode()
    made.useValueList, made.clampInput, made.useInterpolation = useValueList, clampInput, useInterpolation
    return made


def single(value, inMin=0, inMax=1, outMin=0, outMax=1, clampInput=True, curve=None):
    made = node(False, clampInput, curve is not None)
    inputs = {"value": value, "inMin": inMin, "inMax": inMax, "outMin": outMin, "outMax": outMax}
    if curve is not None:
        inputs["interpolation"] = curve
    return runNode(made, inputs)["newValue"]


def listed(values, inMin=0, inMax=1, outMin=0, outMax=1, clampInput=True):
    return list(node(True, clampInput).execute_Multiple(DoubleList.fromValues(values), inMin, inMax, outMin, outMax))


def same(a, b):
    return a == b or (math.isnan(a) and math.isnan(b))


class TestClass:
    def test_shape(self):
        assert RangeRemapNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert (RangeRemapNode.bl_idname, RangeRemapNode.bl_label, RangeRemapNode.bl_width_default) == (
            "kv_RangeRemapNode", "Range Remap", 170)
        assert RangeRemapNode.__module__ == "kalvor.nodes.number.range_remap"

    def test_properties(self):
        annotations = RangeRemapNode.__annotations__
        assert list(annotations) == ["clampInput", "useInterpolation", "useValueList"]
        assert all(a.function is bpy.props.BoolProperty for a in annotations.values())
        assert all(a.keywords["update"] == KalvorNode.updateSockets for a in annotations.values())
        clamp, interpolation, valueList = (annotations[name].keywords for name in annotations)
        assert (clamp["name"], clamp["default"], clamp["description"]) == (
            "Clamp Input", True, "The input will be between Input Min and Input Max")
        assert (interpolation["name"], interpolation["default"]) == ("Use Interpolation", False)
        assert interpolation["description"] == ("Don't use the normal linear interpolation between Min and "
                                                "Max (only available when clamp is turned on)")
        assert "name" not in valueList and "description" not in valueList and valueList["default"] is False
        made = RangeRemapNode()
        assert (made.clampInput, made.useInterpolation, made.useValueList) == (True, False, False)


BOUNDS = [("Float", "inMin", 0.0), ("Float", "inMax", 1.0), ("Float", "outMin", 0.0), ("Float", "outMax", 1.0)]


@pytest.mark.parametrize("useValueList, clampInput, useInterpolation, first, curve, output", [
    (False, True, False, ("Float", "value"), False, ("Float", "newValue")),
    (False, True, True, ("Float", "value"), True, ("Float", "newValue")),
    (False, False, True, ("Float", "value"), False, ("Float", "newValue")),
    (True, False, False, ("Float List", "values"), False, ("Float List", "newValues")),
    (True, True, True, ("Float List", "values"), True, ("Float List", "newValues")),
])
def test_sockets_follow_the_properties(useValueList, clampInput, useInterpolation, first, curve, output):
    made = node(useValueList, clampInput, useInterpolation)
    inputs = [(s.dataType, s.identifier) for s in made.inputs]
    expected = [first] + [bound[:2] for bound in BOUNDS] + ([("Interpolation", "interpolation")] if curve else [])
    assert inputs == expected
    assert [s.value for s in made.inputs][1:5] == [0, 1, 0, 1]
    assert [s.name for s in made.inputs][1:5] == ["Input Min", "Input Max", "Output Min", "Output Max"]
    if curve:
        assert made.inputs["interpolation"].defaultDrawType == "PROPERTY_ONLY"
        assert type(made.inputs["interpolation"].getValue()) is Linear
    assert [(s.dataType, s.identifier) for s in made.outputs] == [output]
    assert made.inputs[0].name == ("Values" if useValueList else "Value")


def test_vectorization_follows_what_is_linked():
    made = RangeRemapNode()
    result = runNode(made, {"values": DoubleList.fromValues([2.0])}, linked={"value": "Float List"})
    assert made.useValueList and list(result["newValues"]) == [1.0]
    runNode(made, {"value": 0.5}, linked={"values": "Float"})
    assert not made.useValueList


@pytest.mark.parametrize("clampInput", [True, False])
def test_draw(clampInput):
    made = node(clampInput=clampInput)
    layout = bpy.types.UILayout()
    made.draw(layout)
    [(kind, _, options)] = layout.calls
    column = options["layout"]
    assert kind == "column" and options["align"] is True
    assert column.calls[0][:2] == ("prop", (made, "clampInput"))
    assert column.calls[1][0] == "column" and column.calls[1][2]["align"] is True
    inner = column.calls[1][2]["layout"]
    assert inner.active is clampInput
    assert [call[:2] for call in inner.calls] == [("prop", (made, "useInterpolation"))]


HEAD = ["if inMin == inMax: newValue = 0", "else:"]
CLAMP = "    _value = min(max(value, inMin), inMax) if inMin < inMax else min(max(value, inMax), inMin)"
STRAIGHT = "    newValue = outMin + (value - inMin) / (inMax - inMin) * (outMax - outMin)"
CLAMPED = "    newValue = outMin + (_value - inMin) / (inMax - inMin) * (outMax - outMin)"
CURVED = "    newValue = outMin + interpolation((_value - inMin) / (inMax - inMin)) * (outMax - outMin)"
MULTIPLE = ["newValues = self.execute_Multiple(values, inMin, inMax, outMin, outMax)"]
INTERPOLATED = ["newValues = self.execute_Multiple_Interpolated(",
                "    values, inMin, inMax, outMin, outMax, interpolation)"]


@pytest.mark.parametrize("useValueList, clampInput, useInterpolation, lines", [
    (False, False, False, HEAD + [STRAIGHT]),
    (False, False, True, HEAD + [STRAIGHT]),
    (False, True, False, HEAD + [CLAMP, CLAMPED]),
    (False, True, True, HEAD + [CLAMP, CURVED]),
    (True, False, False, MULTIPLE),
    (True, False, True, MULTIPLE),
    (True, True, False, MULTIPLE),
    (True, True, True, INTERPOLATED),
])
def test_lines(useValueList, clampInput, useInterpolation, lines):
    made = node(useValueList, clampInput, useInterpolation)
    assert list(made.getExecutionCode()) == lines
    assert list(made.iterExecutionCode_Single()) == HEAD + (
        [STRAIGHT] if not clampInput else [CLAMP, CURVED if useInterpolation else CLAMPED])


def test_lines_read_the_properties_while_iterated():
    made = node(useValueList=False, clampInput=True)
    lines = made.getExecutionCode()
    made.useValueList = True
    assert list(lines) == MULTIPLE
    single = made.iterExecutionCode_Single()
    assert next(single) == HEAD[0]
    made.clampInput = False
    assert list(single) == HEAD[1:] + [STRAIGHT]


def test_single_lines_come_from_the_nodes_own_method():
    class Custom(RangeRemapNode):
        bl_idname = "kv_CustomRangeRemapNode"

        def iterExecutionCode_Single(self):
            yield "newValue = 42"

    assert runNode(Custom(), {"value": 0.5}) == {"newValue": 42}


DEFAULTS = [(1.5, 1.0), (-0.5, 0.0), (0.25, 0.25), (0.0, 0.0), (1.0, 1.0)]


@pytest.mark.parametrize("value, expected", DEFAULTS)
def test_default_bounds_with_clamping(value, expected):
    assert single(value) == expected
    assert listed([value]) == [expected]
    assert list(node(True).execute_Multiple_Interpolated(DoubleList.fromValues([value]), 0, 1, 0, 1, Linear())) == [expected]


@pytest.mark.parametrize("value", [2.0, -1.0, 0.5])
def test_without_clamping_the_line_runs_on(value):
    assert single(value, clampInput=False) == value
    assert listed([value], clampInput=False) == [value]


@pytest.mark.parametrize("clampInput", [True, False])
@pytest.mark.parametrize("curve", [None, Linear()])
def test_equal_bounds_give_integer_zero_on_the_single_line(clampInput, curve):
    result = single(7.5, 3, 3, 10, 20, clampInput=clampInput, curve=curve if clampInput else None)
    assert result == 0 and type(result) is int


def test_equal_bounds_give_zeros_in_a_list_without_calling_the_curve():
    calls = []
    curve = PyInterpolation(lambda x: calls.append(x) or x)
    made = node(True)
    for values in ([], [1.0, NAN, -INF]):
        for result in (made.execute_Multiple(DoubleList.fromValues(values), 2, 2, 5, 9),
                       made.execute_Multiple_Interpolated(DoubleList.fromValues(values), 2, 2, 5, 9, curve)):
            assert type(result) is DoubleList and list(result) == [0.0] * len(values)
    assert list(made.execute_Multiple_Interpolated(DoubleList(), 0, 1, 0, 1, curve)) == []
    assert calls == []


@pytest.mark.parametrize("value, single_result, list_result", [
    (3, 0.7, 0.0), (12, 0.0, 1.0), (-5, 1.0, 0.0), (10, 0.0, 1.0), (0, 1.0, 0.0), (5, 0.5, 0.0),
])
def test_reversed_bounds_with_clamping(value, single_result, list_result):
    assert single(value, 10, 0, 0, 1) == pytest.approx(single_result)
    assert listed([value], 10, 0, 0, 1) == [list_result]


def test_reversed_bounds_in_the_interpolated_list_give_the_curve_ends():
    made = node(True, True, True)
    result = made.execute_Multiple_Interpolated(DoubleList.fromValues([3, 12, -5, NAN]), 10, 0, 0, 4,
                                                PyInterpolation(lambda x: x * x))
    assert list(result)[:3] == [0.0, 4.0, 0.0]


@pytest.mark.parametrize("clampInput", [True, False])
def test_nan_elements_stay_nan(clampInput):
    assert math.isnan(listed([NAN], clampInput=clampInput)[0])


@pytest.mark.parametrize("bounds", [(NAN, 1, 0, 1), (0, NAN, 0, 1), (NAN, NAN, 0, 1)])
def test_a_nan_bound_is_never_equal(bounds):
    assert math.isnan(single(0.5, *bounds, clampInput=False))
    assert math.isnan(listed([0.5, 2.0], *bounds, clampInput=False)[0])


def test_list_arithmetic_uses_the_precomputed_quotient():
    rng = random.Random(4)
    values = [rng.uniform(-50, 50) for _ in range(200)] + [INF, -INF, 0.0, -0.0, 5e-324]
    inMin, inMax, outMin, outMax = -3.3, 7.1, 0.2, -9.7
    factor = (outMax - outMin) / (inMax - inMin)
    expected = [(v - inMin) * factor + outMin for v in values]
    assert all(map(same, listed(values, inMin, inMax, outMin, outMax, clampInput=False), expected))
    clamped = [(min(max(v, inMin), inMax) - inMin) * factor + outMin for v in values]
    assert all(map(same, listed(values, inMin, inMax, outMin, outMax), clamped))


def test_interpolated_list_evaluates_the_scaled_value_natively():
    seen = []
    curve = PyInterpolation(lambda x: seen.append(x) or 2 * x)
    values = [-1.0, 0.3, 1.7, 2.9, 4.0]
    inMin, inMax, outMin, outMax = 0.1, 2.9, 5.0, 1.0
    result = node(True, clampInput=False).execute_Multiple_Interpolated(
        DoubleList.fromValues(values), inMin, inMax, outMin, outMax, curve)
    factor1 = 1.0 / (inMax - inMin)
    ts = [(min(max(v, inMin), inMax) - inMin) * factor1 for v in values]
    assert seen == ts
    assert list(result) == [2 * t * (outMax - outMin) + outMin for t in ts]


def test_single_interpolation_calls_the_curve_through_its_clamping_call():
    seen = []
    curve = PyInterpolation(lambda x: seen.append(x) or x)
    assert single(5.0, 0, 4, 0, 8, curve=curve) == 8.0
    assert seen == [1.0]


def test_a_failing_curve_reports_and_gives_zero_for_that_element(unraisable):
    def curve(x):
        if x > 0.5:
            raise ValueError("too far")
        return x

    with unraisable() as reports:
        result = node(True).execute_Multiple_Interpolated(
            DoubleList.fromValues([0.25, 0.75, 1.0, 0.5]), 0, 1, 10, 20, PyInterpolation(curve))
    assert list(result) == [12.5, 10.0, 10.0, 15.0]
    assert len(reports) == 2 and all(r.exc_type is ValueError for r in reports)


class Floaty:
    def __float__(self):
        return 2.0


class TestArguments:
    def test_keywords_and_float_conversions(self):
        made = node(True)
        values = DoubleList.fromValues([1.0])
        assert list(made.execute_Multiple(values=values, inMin=0, inMax=Floaty(), outMin=True, outMax=3)) == [2.0]
        assert list(made.execute_Multiple_Interpolated(
            values, 0, 2, 0, 1, interpolation=Linear())) == [0.5]

    def test_subclass_of_the_list_is_taken(self):
        class Mine(DoubleList):
            pass

        assert list(node(True).execute_Multiple(Mine.fromValues([0.5, 3]), 0, 1, 0, 10)) == [5.0, 10.0]

    @pytest.mark.parametrize("args", [
        (), (DoubleList(),), (DoubleList(), 0, 1, 0), (DoubleList(), 0, 1, 0, 1, 2),
        (FloatList.fromValues([1]), 0, 1, 0, 1), ([1.0], 0, 1, 0, 1), (None, 0, 1, 0, 1),
        (DoubleList(), "0", 1, 0, 1), (DoubleList(), 0, 1, None, 1),
    ])
    def test_multiple_refuses(self, args):
        with pytest.raises(TypeError):
            node(True).execute_Multiple(*args)

    @pytest.mark.parametrize("args", [
        (DoubleList(), 0, 1, 0, 1), (DoubleList(), 0, 1, 0, 1, None), (DoubleList(), 0, 1, 0, 1, abs),
        (None, 0, 1, 0, 1, Linear()), (DoubleList(), 0, 1, 0, [], Linear()),
        (DoubleList(), 0, 1, 0, 1, Linear(), 3),
    ])
    def test_interpolated_refuses(self, args):
        with pytest.raises(TypeError):
            node(True).execute_Multiple_Interpolated(*args)

    def test_unknown_keyword_and_bad_self(self):
        with pytest.raises(TypeError):
            node(True).execute_Multiple(DoubleList(), 0, 1, 0, 1, clampInput=True)
        with pytest.raises(TypeError):
            RangeRemapNode.execute_Multiple(object(), DoubleList(), 0, 1, 0, 1)

    def test_exceptions_of_the_lines_reach_the_caller(self):
        with pytest.raises(TypeError):
            single("text")


class TestCallbacksThatChangeTheInput:
    def test_curve_that_empties_the_input_sees_the_copied_values(self):
        values = DoubleList.fromValues([0.0, 0.5, 1.0, 0.25])

        def curve(x):
            values.clear()
            values.extend([9.0] * 1000)
            return x

        result = node(True).execute_Multiple_Interpolated(values, 0, 1, 0, 2, PyInterpolation(curve))
        assert list(result) == [0.0, 1.0, 2.0, 0.5]

    def test_bound_conversion_that_resizes_the_input(self):
        values = DoubleList.fromValues([0.5] * 8)

        class Shrinking:
            def __float__(self):
                values.clear()
                return 1.0

        assert list(node(True).execute_Multiple(values, 0, Shrinking(), 0, 1)) == []
        values.extend([0.5] * 8)
        assert list(node(True).execute_Multiple_Interpolated(values, 0, Shrinking(), 0, 1, Linear())) == []

    def test_clamp_input_read_that_resizes_the_input(self):
        values = DoubleList.fromValues([0.5, 2.0])

        class Growing(RangeRemapNode):
            bl_idname = "kv_GrowingRangeRemapNode"

            @property
            def clampInput(self):
                values.extend([3.0] * 10000)
                return True

        result = Growing().execute_Multiple(values, 0, 1, 0, 1)
        assert len(result) == 10002 and list(result[:3]) == [0.5, 1.0, 1.0]

    def test_clamp_input_read_that_fails(self):
        class Broken(RangeRemapNode):
            bl_idname = "kv_BrokenRangeRemapNode"

            @property
            def clampInput(self):
                raise KeyError("gone")

        with pytest.raises(KeyError):
            Broken.execute_Multiple(Broken.__new__(Broken), DoubleList.fromValues([1.0]), 0, 1, 0, 1)


def test_lines_asked_for_again_while_choosing():
    class Reentrant(RangeRemapNode):
        bl_idname = "kv_ReentrantRangeRemapNode"

        @property
        def useValueList(self):
            inner.append(list(getattr(self, "lines", ())))  # the same iterator, while it is read
            return True

    inner = []
    made = Reentrant()
    made.lines = made.getExecutionCode()
    assert list(made.lines) == MULTIPLE and inner[-1] == []
