"""ReshapeFalloff and ReshapeFalloffNode."""

import gc
import math
import weakref

import pytest

import bpy
from mathutils import Vector
from kalvor.base_types import KalvorNode
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.falloffs.falloff_core import CompoundFalloff
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.falloff.radial_falloff import RadialFalloff
from kalvor.nodes.falloff.reshape_falloff import ReshapeFalloff, ReshapeFalloffNode
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff


def strength(falloff, index=0):
    return evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices([index])[0]


@pytest.mark.parametrize("child, outMin, outMax, expected", [
    (0.3, 0, 1, 0.3),
    (0.3, 1, 0, 0.7),
    (0.9, 0.4, 0.4, 0.4),
    # The child's strength is not clamped: the line goes on beyond 0 and 1.
    (1.5, 0, 2, 3.0),
    (-0.5, 0.2, 0.4, 0.1),
    (0.5, -math.inf, math.inf, math.nan),
])
def test_maps_the_child_linearly(child, outMin, outMax, expected):
    result = strength(ReshapeFalloff(UniformFalloff(child), outMin, outMax))
    assert result == pytest.approx(expected, nan_ok=True)


@pytest.mark.parametrize("child, outMin, outMax, clamped", [
    (0.5, 0, 1, True), (2.0, 0, 1, False),
    (0.5, 1, 0, True), (0.5, 0.4, 0.4, True), (0.5, 0, 0, True), (0.5, 1, 1, True),
    (0.5, 0, 1.5, False), (0.5, -0.1, 1, False), (2.0, 0.2, 0.8, False),
    (0.5, math.nan, 0.5, False), (0.5, 1.5, 1.5, False),
    # A NaN bound makes every result NaN, whichever bound it is.
    (0.5, 0.5, math.nan, False), (0.5, 0, math.nan, False), (0.5, math.nan, math.nan, False),
])
def test_clamped_when_the_child_is_and_the_range_lies_in_zero_to_one(child, outMin, outMax, clamped):
    assert evaluation.isClamped(ReshapeFalloff(UniformFalloff(child), outMin, outMax)) is clamped


def test_dependencies_are_the_very_child_in_a_new_list_each_call():
    child = UniformFalloff(0.5)
    falloff = ReshapeFalloff(child, 0, 1)
    first, second = evaluation.getDependencies(falloff), evaluation.getDependencies(falloff)
    assert first == [child] and first[0] is child and first is not second
    assert evaluation.getClampingRequirements(falloff) == [False]
    assert isinstance(falloff, CompoundFalloff)


def test_nests_over_leaves_and_compounds():
    radial = RadialFalloff(Vector((0, 0, 0)), 2, 4)
    falloff = ReshapeFalloff(ReshapeFalloff(radial, 0, 2), 1, 0)
    evaluator = evaluation.FalloffEvaluator.create(falloff, "Location")
    values = evaluator.evaluateList(Vector3DList.fromValues([(1, 0, 0), (4, 0, 0), (9, 0, 0)]))
    assert values == [-1.0, 0.0, 1.0]


def test_keywords_and_float_conversions():
    assert strength(ReshapeFalloff(outMax=True, outMin=0, falloff=UniformFalloff(0.25))) == 0.25


@pytest.mark.parametrize("args, kwargs, match", [
    ((None, 0, 1), {}, "falloff"),
    ((0.5, 0, 1), {}, "falloff"),
    ((object(), 0, 1), {}, "falloff"),
    ((UniformFalloff(0.5), 0), {}, None),
    ((UniformFalloff(0.5), 0, 1, 2), {}, None),
    ((UniformFalloff(0.5), 0), {"newMax": 1}, "newMax"),
    ((UniformFalloff(0.5), "low", 1), {}, "real number"),
    # The bounds are converted before the falloff is looked at.
    ((None, 0, "high"), {}, "real number"),
])
def test_constructor_errors(args, kwargs, match):
    with pytest.raises(TypeError, match=match):
        ReshapeFalloff(*args, **kwargs)


class TestReferences:
    def test_cycle_through_a_python_subclass_is_collected(self):
        class Annotated(ReshapeFalloff):
            pass

        inner = Annotated(UniformFalloff(0.5), 0, 1)
        inner.parent = ReshapeFalloff(inner, 0, 1)
        probe = weakref.ref(inner)
        del inner
        gc.collect()
        assert probe() is None

    def test_a_long_chain_is_released_and_refused_by_the_evaluator(self):
        class Leaf(UniformFalloff):
            pass

        innermost = Leaf(0.5)
        probe = weakref.ref(innermost)
        falloff = innermost
        for _ in range(200000):
            falloff = ReshapeFalloff(falloff, 0, 1)
        with pytest.raises(RecursionError):
            evaluation.FalloffEvaluator.create(falloff, "Location")
        del falloff, innermost
        gc.collect()
        assert probe() is None

    def test_subclass_skipping_init_cannot_be_evaluated(self):
        class Skipping(ReshapeFalloff):
            def __init__(self):
                pass

        with pytest.raises(TypeError, match="falloff"):
            evaluation.FalloffEvaluator.create(Skipping(), "Location")

    def test_reinitialisation_is_refused(self):
        falloff = ReshapeFalloff(UniformFalloff(0.5), 0, 1)
        with pytest.raises(TypeError):
            falloff.__init__(falloff, 0, 1)
        assert strength(falloff) == 0.5


class TestNode:
    def test_class_shape(self):
        assert ReshapeFalloffNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert ReshapeFalloffNode.bl_idname == "kv_ReshapeFalloffNode"
        assert ReshapeFalloffNode.bl_label == "Reshape Falloff"
        assert not hasattr(ReshapeFalloffNode, "draw")
        assert ReshapeFalloffNode.__annotations__ == {}

    def test_sockets(self):
        node = ReshapeFalloffNode()
        assert [(s.dataType, s.name, s.identifier) for s in node.inputs] == [
            ("Falloff", "Falloff", "inFalloff"), ("Float", "New Min", "outputMin"),
            ("Float", "New Max", "outputMax")]
        assert [node.inputs["outputMin"].value, node.inputs["outputMax"].value] == [0, 1]
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [
            ("Falloff", "Falloff", "outFalloff")]

    def test_runs_in_the_tree(self):
        node = ReshapeFalloffNode()
        node.inputs["outputMin"].value = 0.2
        node.inputs["outputMax"].value = 0.4
        falloff = runNode(node, {"inFalloff": UniformFalloff(-0.5)})["outFalloff"]
        assert type(falloff) is ReshapeFalloff
        assert strength(falloff) == pytest.approx(0.1)

    @pytest.mark.parametrize("child", [None, 0.5, "falloff"])
    def test_execute_raises_for_what_is_not_a_falloff(self, child):
        with pytest.raises(TypeError):
            ReshapeFalloffNode().execute(child, 0, 1)
