"""EasedFalloff and EasedFalloffNode."""

import gc
import weakref

import pytest

import bpy
from kalvor.algorithms.interpolations.implementations import BackIn, Linear, PowerIn, PyInterpolation
from kalvor.base_types import KalvorNode
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.falloffs.falloff_core import CompoundFalloff
from kalvor.data_structures.interpolation_core import InterpolationCore
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.falloff.eased_falloff import EasedFalloff, EasedFalloffNode
from kalvor.nodes.falloff.lag_falloff import LagFalloff
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff

CONTEXT = "kalvor.nodes.falloff.eased_falloff.EasedFalloff.evaluate"


def evaluator_of(falloff):
    return evaluation.FalloffEvaluator.create(falloff, "Location")


def strengths(falloff, indices=(0,)):
    return evaluator_of(falloff).evaluateIndices(list(indices))


@pytest.mark.parametrize("child, curve, expected", [
    # The evaluator clamps the child's strength before the curve sees it.
    (1.7, Linear(), 1.0),
    (-0.3, Linear(), 0.0),
    (0.5, PowerIn(2), 0.25),
    (0.5, PyInterpolation(lambda x: 3 * x), 1.5),
    (2.0, PyInterpolation(lambda x: x - 5), -4.0),
])
def test_curve_of_the_clamped_child(child, curve, expected):
    assert strengths(EasedFalloff(UniformFalloff(child), curve)) == [expected]


@pytest.mark.parametrize("child, curve, clamped", [
    (1.7, Linear(), True),
    (0.5, BackIn(1.7), False),
    (0.5, PyInterpolation(lambda x: x), False),
    (0.5, InterpolationCore(), False),
])
def test_clamped_is_the_curves(child, curve, clamped):
    assert evaluation.isClamped(EasedFalloff(UniformFalloff(child), curve)) is clamped


def test_dependencies_and_requirements_are_new_one_element_lists():
    child = LagFalloff(30, 20, 5)
    falloff = EasedFalloff(child, Linear())
    first, second = evaluation.getDependencies(falloff), evaluation.getDependencies(falloff)
    assert first == [child] and first[0] is child and first is not second
    requirements = evaluation.getClampingRequirements(falloff)
    assert requirements == [True] and requirements is not evaluation.getClampingRequirements(falloff)
    assert isinstance(falloff, CompoundFalloff)


def test_one_curve_serves_many_falloffs():
    curve = PowerIn(2)
    first, second = EasedFalloff(UniformFalloff(0.5), curve), EasedFalloff(LagFalloff(30, 20, 5), curve)
    assert strengths(first) == [0.25]
    assert strengths(second, range(4)) == [1.0, 1.0, 1.0, 0.5625]
    assert strengths(first) == [0.25]


class TestCurveFailures:
    def test_bare_curve_gives_zero_with_one_report_per_element(self, unraisable):
        falloff = EasedFalloff(UniformFalloff(0.5), InterpolationCore())
        with unraisable() as reports:
            assert strengths(falloff, range(3)) == [0.0] * 3
        assert [type(r.exc_value) for r in reports] == [NotImplementedError] * 3

    def test_raising_python_curve_gives_zero(self, unraisable):
        def curve(x):
            raise ValueError("bad curve")

        with unraisable() as reports:
            assert strengths(EasedFalloff(UniformFalloff(0.5), PyInterpolation(curve)), range(2)) == [0.0, 0.0]
        assert [type(r.exc_value) for r in reports] == [ValueError, ValueError]

    @pytest.mark.parametrize("change", [
        lambda points: points.clear(),
        lambda points: points.extend([(1, 1, 1)] * 1000),
        lambda points: points.append((0, 0, 0)),
    ])
    def test_python_curve_changing_the_evaluated_list_mid_loop(self, unraisable, change):
        points = Vector3DList.fromValues([(0, 0, 0)] * 4)

        def curve(x):
            change(points)
            return x

        evaluator = evaluator_of(EasedFalloff(UniformFalloff(0.5), PyInterpolation(curve)))
        with unraisable():
            values = evaluator.evaluateList(points)
        # The evaluator reads the list's length afresh and keeps its buffer in place.
        assert 1 <= len(values) <= 4 and all(v in (0.0, 0.5) for v in values)

    def test_python_curve_evaluating_the_same_falloff_again(self):
        depth = []

        def curve(x):
            depth.append(x)
            if len(depth) < 5:
                return x + evaluator.evaluateIndices([0])[0]
            return x

        evaluator = evaluator_of(EasedFalloff(UniformFalloff(0.5), PyInterpolation(curve)))
        assert evaluator.evaluateIndices([0]) == [2.5]


@pytest.mark.parametrize("args, kwargs, match", [
    ((None, Linear()), {}, "falloff"),
    ((Linear(), Linear()), {}, "falloff"),
    # When both are wrong the error concerns the falloff.
    ((None, None), {}, "'falloff'"),
    ((UniformFalloff(0.5), None), {}, "interpolation"),
    ((UniformFalloff(0.5), UniformFalloff(0.5)), {}, "interpolation"),
    ((UniformFalloff(0.5),), {}, None),
    ((UniformFalloff(0.5), Linear(), Linear()), {}, None),
    ((UniformFalloff(0.5),), {"curve": Linear()}, "curve"),
])
def test_constructor_errors(args, kwargs, match):
    with pytest.raises(TypeError, match=match):
        EasedFalloff(*args, **kwargs)


def test_keywords():
    assert strengths(EasedFalloff(interpolation=PowerIn(2), falloff=UniformFalloff(0.5))) == [0.25]


class TestReferences:
    def test_cycle_through_a_python_subclass_is_collected(self):
        class Annotated(EasedFalloff):
            pass

        inner = Annotated(UniformFalloff(0.5), Linear())
        inner.parent = EasedFalloff(inner, Linear())
        probe = weakref.ref(inner)
        del inner
        gc.collect()
        assert probe() is None

    def test_cycle_through_a_python_curve_is_collected(self):
        class Holder:
            pass

        holder = Holder()
        holder.falloff = EasedFalloff(UniformFalloff(0.5), PyInterpolation(lambda x, h=holder: x))
        probe = weakref.ref(holder)
        del holder
        gc.collect()
        assert probe() is None

    def test_a_long_chain_is_released(self):
        class Leaf(UniformFalloff):
            pass

        class Curve(Linear):
            pass

        # The innermost link outlives the chain if any link keeps its falloff, the shared curve if
        # any keeps its curve.
        innermost, shared = Leaf(0.5), Curve()
        probes = [weakref.ref(innermost), weakref.ref(shared)]
        falloff = innermost
        for _ in range(200000):
            falloff = EasedFalloff(falloff, shared)
        del falloff, innermost, shared
        gc.collect()
        assert [probe() for probe in probes] == [None, None]

    def test_subclass_skipping_init_cannot_be_evaluated(self):
        class Skipping(EasedFalloff):
            def __init__(self):
                pass

        with pytest.raises(TypeError, match="falloff"):
            evaluation.FalloffEvaluator.create(Skipping(), "Location")


class TestNode:
    def test_class_shape(self):
        assert EasedFalloffNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert EasedFalloffNode.bl_idname == "kv_EasedFalloffNode"
        assert EasedFalloffNode.bl_label == "Eased Falloff"
        assert not hasattr(EasedFalloffNode, "draw")
        assert EasedFalloffNode.__annotations__ == {}

    def test_sockets(self):
        node = EasedFalloffNode()
        assert [(s.dataType, s.name, s.identifier) for s in node.inputs] == [
            ("Falloff", "Falloff", "inFalloff"), ("Interpolation", "Interpolation", "interpolation")]
        assert node.inputs["interpolation"].defaultDrawType == "PROPERTY_ONLY"
        assert node.inputs["inFalloff"].defaultDrawType != "PROPERTY_ONLY"
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [
            ("Falloff", "Falloff", "outFalloff")]

    def test_runs_in_the_tree_with_the_default_curve(self):
        falloff = runNode(EasedFalloffNode(), {"inFalloff": UniformFalloff(1.7)})["outFalloff"]
        assert type(falloff) is EasedFalloff
        assert evaluation.isClamped(falloff)
        assert strengths(falloff) == [1.0]

    @pytest.mark.parametrize("args", [(None, Linear()), (UniformFalloff(0.5), None)])
    def test_execute_raises_for_none(self, args):
        with pytest.raises(TypeError):
            EasedFalloffNode().execute(*args)
