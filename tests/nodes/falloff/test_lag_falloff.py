"""LagFalloff and LagFalloffNode."""

import math

import pytest

import bpy
from kalvor.base_types import KalvorNode
from kalvor.data_structures.falloffs import evaluation
from kalvor.execution import runNode
from kalvor.nodes.falloff.lag_falloff import LagFalloff, LagFalloffNode

nan, inf = math.nan, math.inf


def strengths(falloff, indices):
    return evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices(indices)


@pytest.mark.parametrize("frame, duration, delay, indices, expected", [
    (30, 20, 5, range(8), [1.0, 1.0, 1.0, 0.75, 0.5, 0.25, 0.0, 0.0]),
    # A duration of 0 or below makes a step, without dividing.
    (10, 0, 5, (0, 1, 2, 3), [1.0, 1.0, 0.0, 0.0]),
    (10, -3, 5, (0, 1, 2, 3), [1.0, 1.0, 0.0, 0.0]),
    (10, 20, 0, (0, 1, 10 ** 6), [0.5, 0.5, 0.5]),
    # A negative delay: higher indices start earlier.
    (0, 10, -5, (0, 1, 2, 3), [0.0, 0.5, 1.0, 1.0]),
    (nan, 20, 5, (0, 3), [1.0, 1.0]),
    (30, 20, nan, (0, 3), [1.0, 1.0]),
    (30, nan, 5, (0, 5, 6, 7), [1.0, 1.0, 0.0, 0.0]),
    (30, 20, 5, (-2, 2 ** 63 - 1), [1.0, 0.0]),
    # Infinite time against an infinite duration stays within 0 to 1.
    (inf, inf, 5, (0, 1), [1.0, 1.0]),
    (30, inf, 5, (0, 7), [0.0, 0.0]),
    (inf, 20, inf, (0, 1), [1.0, 1.0]),
])
def test_strength_by_index(frame, duration, delay, indices, expected):
    assert strengths(LagFalloff(frame, duration, delay), list(indices)) == expected


def test_clamped_and_all():
    falloff = LagFalloff(-5, -1, 100)
    assert evaluation.isClamped(falloff)
    assert evaluation.getDataType(falloff) == "All"


def test_keywords():
    assert strengths(LagFalloff(delay=5, frame=30, duration=20), [3]) == [0.75]


class _Bad:
    def __float__(self):
        raise RuntimeError("no float")


@pytest.mark.parametrize("args, kwargs, error, match", [
    ((1, 2), {}, TypeError, None),
    ((1, 2, 3, 4), {}, TypeError, None),
    ((1, 2), {"lag": 3}, TypeError, "lag"),
    (("a", 2, 3), {}, TypeError, None),
    ((1, None, 3), {}, TypeError, None),
    # Converted in argument order: the first failing one is reported.
    ((_Bad(), "b", 3), {}, RuntimeError, "no float"),
    ((1, "b", _Bad()), {}, TypeError, None),
])
def test_constructor_errors(args, kwargs, error, match):
    with pytest.raises(error, match=match):
        LagFalloff(*args, **kwargs)


class TestNode:
    def test_class_shape(self):
        assert LagFalloffNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert LagFalloffNode.bl_idname == "kv_LagFalloffNode"
        assert LagFalloffNode.bl_label == "Lag Falloff"
        assert not hasattr(LagFalloffNode, "draw")

    def test_sockets(self):
        node = LagFalloffNode()
        assert [(s.dataType, s.name, s.identifier) for s in node.inputs] == [
            ("Float", "Frame", "frame"), ("Float", "Duration", "duration"), ("Float", "Delay", "delay")]
        assert [node.inputs["duration"].value, node.inputs["delay"].value] == [20, 5]
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [("Falloff", "Falloff", "falloff")]

    def test_runs_in_the_tree(self):
        node = LagFalloffNode()
        node.inputs["frame"].value = 30
        falloff = runNode(node)["falloff"]
        assert type(falloff) is LagFalloff
        assert strengths(falloff, [0, 3, 7]) == [1.0, 0.75, 0.0]

    def test_execute_passes_constructor_errors(self):
        with pytest.raises(TypeError):
            LagFalloffNode().execute("now", 20, 5)
