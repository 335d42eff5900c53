"""IndexPatternFalloff and IndexPatternFalloffNode."""

import fractions
import math

import pytest

import bpy
from kalvor.base_types import KalvorNode
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.falloffs.falloff_core import BaseFalloff
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.falloff import index_pattern_falloff
from kalvor.nodes.falloff.index_pattern_falloff import IndexPatternFalloff, IndexPatternFalloffNode


def strengths(falloff, indices):
    return evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices(list(indices))


@pytest.mark.parametrize("step, low, high, count, expected", [
    (3, 0.2, 0.9, 7, [0.9, 0.2, 0.2, 0.9, 0.2, 0.2, 0.9]),
    (2, 0, 1, 5, [1.0, 0.0, 1.0, 0.0, 1.0]),
    # A step of 1 or less, or one that compares neither way, is 1.
    (1, 0.2, 0.9, 3, [0.9] * 3),
    (0, 0.2, 0.9, 3, [0.9] * 3),
    (-4, 0.2, 0.9, 3, [0.9] * 3),
    (-10 ** 30, 0.2, 0.9, 3, [0.9] * 3),
    (math.nan, 0.2, 0.9, 3, [0.9] * 3),
    (-math.inf, 0.2, 0.9, 3, [0.9] * 3),
    # Floats truncate toward zero.
    (2.7, 0.2, 0.9, 4, [0.9, 0.2, 0.9, 0.2]),
    (1.5, 0.2, 0.9, 3, [0.9] * 3),
    (fractions.Fraction(7, 2), 0, 1, 4, [1.0, 0.0, 0.0, 1.0]),
    (True, 0.2, 0.9, 2, [0.9, 0.9]),
    # Not swapped, not clamped.
    (2, 0.9, 0.2, 3, [0.2, 0.9, 0.2]),
    (2, -3, 7.5, 2, [7.5, -3.0]),
    (2, math.inf, math.nan, 2, [math.nan, math.inf]),
])
def test_pattern(step, low, high, count, expected):
    values = strengths(IndexPatternFalloff(step, low, high), range(count))
    assert [repr(v) for v in values] == [repr(float(e)) for e in expected]


@pytest.mark.parametrize("step, index, expected", [
    (3, -3, 0.9), (3, -1, 0.2), (2 ** 63 - 1, 2 ** 63 - 1, 0.9), (2 ** 63 - 1, -(2 ** 63), 0.2),
    (2 ** 63 - 1, 2 ** 63 - 2, 0.2), (5, -(2 ** 63), 0.2), (2, -(2 ** 63), 0.9),
])
def test_extreme_and_negative_indices(step, index, expected):
    assert strengths(IndexPatternFalloff(step, 0.2, 0.9), [index]) == [expected]


def test_element_is_never_read():
    evaluator = evaluation.FalloffEvaluator.create(IndexPatternFalloff(2, 0, 1), "Location")
    assert evaluator.evaluateList(Vector3DList.fromValues([(9, 9, 9)] * 3)) == [1.0, 0.0, 1.0]


@pytest.mark.parametrize("low, high", [(0, 1), (0.2, 0.9), (5, 6)])
def test_never_clamped_and_data_type_all(low, high):
    falloff = IndexPatternFalloff(2, low, high)
    assert evaluation.isClamped(falloff) is False
    assert evaluation.getDataType(falloff) == "All"
    assert isinstance(falloff, BaseFalloff)


class _Uncomparable:
    def __gt__(self, other):
        raise ValueError("no order")


@pytest.mark.parametrize("args, kwargs, error", [
    ((2, "0", 1), {}, TypeError),
    ((2, 0, None), {}, TypeError),
    (("3", 0, 1), {}, TypeError),
    ((None, 0, 1), {}, TypeError),
    ((2 ** 63, 0, 1), {}, OverflowError),
    ((math.inf, 0, 1), {}, OverflowError),
    ((_Uncomparable(), 0, 1), {}, ValueError),
    ((2, 0), {}, TypeError),
    ((2, 0, 1, 4), {}, TypeError),
    ((2, 0), {"max": 1}, TypeError),
])
def test_constructor_errors(args, kwargs, error):
    with pytest.raises(error):
        IndexPatternFalloff(*args, **kwargs)


def test_strengths_are_converted_before_the_step():
    # A step that cannot be compared does not hide a strength that is no number.
    with pytest.raises(TypeError, match="real number"):
        IndexPatternFalloff(_Uncomparable(), "x", 1)


def test_keywords():
    falloff = IndexPatternFalloff(maxValue=1, step=3, minValue=0.5)
    assert strengths(falloff, range(3)) == [1.0, 0.5, 0.5]


def test_reinitialisation_is_refused():
    falloff = IndexPatternFalloff(2, 0, 1)
    with pytest.raises(TypeError):
        falloff.__init__(1, 1, 1)
    assert strengths(falloff, range(2)) == [1.0, 0.0]


def test_subclass_skipping_init_evaluates_to_zero():
    class Skipping(IndexPatternFalloff):
        def __init__(self):
            pass

    assert strengths(Skipping(), range(3)) == [0.0] * 3


class TestNode:
    def test_class_shape(self):
        assert IndexPatternFalloffNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert IndexPatternFalloffNode.bl_idname == "kv_IndexPatternFalloffNode"
        assert IndexPatternFalloffNode.bl_label == "Index Pattern Falloff"
        assert index_pattern_falloff.maskTypeItems == [("EVERY_NTH", "Every Nth", "", "NONE", 0)]
        assert IndexPatternFalloffNode().maskType == "EVERY_NTH"

    def test_sockets(self):
        node = IndexPatternFalloffNode()
        assert [(s.dataType, s.name, s.identifier, s.value) for s in node.inputs] == [
            ("Integer", "Step", "step", 2), ("Float", "Min", "minValue", 0), ("Float", "Max", "maxValue", 1)]
        assert node.inputs["step"].minValue == 1
        assert [(s.minValue, s.maxValue) for s in node.inputs[1:]] == [(0, 1), (0, 1)]
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [("Falloff", "Falloff", "falloff")]

    def test_defaults_in_the_tree(self):
        falloff = runNode(IndexPatternFalloffNode())["falloff"]
        assert type(falloff) is IndexPatternFalloff
        assert strengths(falloff, range(4)) == [1.0, 0.0, 1.0, 0.0]

    def test_execute_builds_a_new_falloff(self):
        node = IndexPatternFalloffNode()
        first, second = node.execute(3, 0.2, 0.9), node.execute(step=3, minValue=0.2, maxValue=0.9)
        assert first is not second
        assert strengths(second, range(4)) == [0.9, 0.2, 0.2, 0.9]

    def test_execute_passes_errors(self):
        with pytest.raises(TypeError):
            IndexPatternFalloffNode().execute(2, None, 1)

    def test_draw(self):
        node = IndexPatternFalloffNode()
        layout = bpy.types.UILayout()
        node.draw(layout)
        assert layout.calls == [("prop", (node, "maskType"), {"icon": "NONE", "expand": False})]
