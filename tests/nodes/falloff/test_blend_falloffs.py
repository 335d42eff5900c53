"""The blend falloff classes and BlendFalloffsNode."""

import gc
import math
import weakref

import pytest

import bpy
from kalvor.base_types import KalvorNode
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.falloffs.falloff_core import BaseFalloff, CompoundFalloff, Falloff
from kalvor.execution import runNode
from kalvor.nodes.falloff import blend_falloffs
from kalvor.nodes.falloff.blend_falloffs import (
    AddFalloffs, BlendFalloffsBase, BlendFalloffsNode, MaxFalloffs, MinFalloffs, MultiplyFalloffs)
from kalvor.nodes.falloff.lag_falloff import LagFalloff
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff as U

NAN = math.nan
CLASSES = [BlendFalloffsBase, AddFalloffs, MultiplyFalloffs, MinFalloffs, MaxFalloffs]


def strengths(falloff, indices=(0,)):
    return evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices(list(indices))


def one(falloff):
    return strengths(falloff)[0]


@pytest.mark.parametrize("cls, r0, r1, factor, expected", [
    (AddFalloffs, 1, 1, 1, 2.0),
    (AddFalloffs, 0.25, 0.5, 0.5, 0.5),
    (AddFalloffs, 0.3, 0.9, 0, 0.3),
    (AddFalloffs, 0.3, -4, 2, -7.7),
    (MultiplyFalloffs, 0.5, 0.25, 0, 0.125),
    (MultiplyFalloffs, 3, -2, 0, -6.0),
    (MinFalloffs, 0.3, 0.7, 0, 0.3),
    (MinFalloffs, 0.7, 0.3, 0, 0.3),
    (MaxFalloffs, 0.3, 0.7, 0, 0.7),
    (MaxFalloffs, 0.7, 0.3, 0, 0.7),
    (MaxFalloffs, -1, -2, 0, -1.0),
])
def test_combinations(cls, r0, r1, factor, expected):
    assert one(cls(U(r0), U(r1), factor)) == pytest.approx(expected)


@pytest.mark.parametrize("cls", [MinFalloffs, MaxFalloffs])
class TestChallenger:
    def test_tie_gives_a(self, cls):
        # -0.0 and 0.0 tie: the sign shows which side won.
        assert math.copysign(1, one(cls(U(-0.0), U(0.0)))) == -1
        assert math.copysign(1, one(cls(U(0.0), U(-0.0)))) == 1

    def test_nan_from_b_is_dropped(self, cls):
        assert one(cls(U(0.3), U(NAN))) == 0.3

    def test_nan_from_a_is_passed_on(self, cls):
        assert math.isnan(one(cls(U(NAN), U(0.3))))


@pytest.mark.parametrize("cls", [MultiplyFalloffs, MinFalloffs, MaxFalloffs])
def test_factor_is_ignored_except_by_add(cls):
    assert one(cls(U(0.5), U(0.25), 100)) == one(cls(U(0.5), U(0.25)))


def test_add_with_the_default_factor_gives_a():
    assert one(AddFalloffs(U(0.4), U(0.9))) == 0.4


def test_children_are_evaluated_per_element():
    lag = LagFalloff(2, 2, 1)  # 1.0, 0.5, 0.0, 0.0 by index
    assert strengths(AddFalloffs(lag, U(0.5), 1), range(4)) == [1.5, 1.0, 0.5, 0.5]
    assert strengths(MaxFalloffs(U(0.5), lag), range(3)) == [1.0, 0.5, 0.5]


def test_nested_blends():
    inner = MultiplyFalloffs(U(0.5), U(0.5))
    assert one(AddFalloffs(inner, MinFalloffs(U(0.2), U(0.9)), 1)) == pytest.approx(0.45)


@pytest.mark.parametrize("cls", CLASSES)
def test_dependencies_requirements_and_clamped(cls):
    a, b = U(0.5), U(1)
    falloff = cls(a, b)
    first, second = evaluation.getDependencies(falloff), evaluation.getDependencies(falloff)
    assert first == [a, b] and first[0] is a and first[1] is b and first is not second
    assert evaluation.getClampingRequirements(falloff) == [False, False]
    assert evaluation.isClamped(falloff) is False
    assert isinstance(falloff, CompoundFalloff) and isinstance(falloff, BlendFalloffsBase)


def test_the_same_child_twice():
    child = U(0.75)
    assert one(MultiplyFalloffs(child, child)) == 0.5625


def test_sum_is_not_clamped_by_the_evaluator():
    assert one(AddFalloffs(U(1), U(1), 1)) == 2.0


def test_bare_base_gives_zero_with_one_report_per_element(unraisable):
    with unraisable() as reports:
        assert strengths(BlendFalloffsBase(U(1), U(1)), range(3)) == [0.0] * 3
    assert [type(r.exc_value) for r in reports] == [NotImplementedError] * 3


class _Floaty:
    def __float__(self):
        return 0.5


@pytest.mark.parametrize("args, kwargs, error, match", [
    ((None, U(1)), {}, TypeError, "'a'"),
    ((U(1), None), {}, TypeError, "'b'"),
    ((0.5, U(1)), {}, TypeError, "'a'"),
    ((U(1), Falloff), {}, TypeError, "'b'"),
    ((U(1), U(1), "1"), {}, TypeError, None),
    ((U(1), U(1), None), {}, TypeError, None),
    ((U(1),), {}, TypeError, None),
    ((U(1), U(1), 1, 2), {}, TypeError, None),
    ((U(1), U(1)), {"weight": 1}, TypeError, "weight"),
    ((U(1), U(1), 1), {"factor": 1}, TypeError, "factor"),
])
def test_constructor_errors(args, kwargs, error, match):
    with pytest.raises(error, match=match):
        AddFalloffs(*args, **kwargs)


def test_keywords_and_float_conversion():
    falloff = AddFalloffs(b=U(1), factor=_Floaty(), a=U(0.25))
    assert one(falloff) == 0.75


def test_any_falloff_is_a_child():
    # A bare Falloff is accepted as a child; the evaluator, not the constructor, refuses it.
    falloff = MaxFalloffs(Falloff(), BaseFalloff())
    assert evaluation.getDependencies(falloff)[0].__class__ is Falloff
    assert evaluation.FalloffEvaluator.create(falloff, "Location") is None


def test_reinitialisation_is_refused():
    falloff = AddFalloffs(U(0.5), U(0.5), 1)
    with pytest.raises(TypeError):
        falloff.__init__(U(0), U(0), 0)
    assert one(falloff) == 1.0


class TestSubclasses:
    def test_python_subclass_keeps_its_class_evaluate(self):
        class Doubled(MinFalloffs):
            pass

        assert one(Doubled(U(0.2), U(0.1))) == 0.1

    def test_subclass_skipping_init_cannot_be_evaluated(self):
        class Skipping(AddFalloffs):
            def __init__(self):
                pass

        with pytest.raises(TypeError, match="'a'|a:| a"):
            evaluation.FalloffEvaluator.create(Skipping(), "Location")

    def test_cycle_through_a_python_subclass_is_collected(self):
        class Annotated(MaxFalloffs):
            pass

        inner = Annotated(U(0.5), U(0.5))
        inner.parent = AddFalloffs(inner, inner)
        probe = weakref.ref(inner)
        del inner
        gc.collect()
        assert probe() is None

    def test_a_long_chain_is_released(self):
        class Leaf(U):
            pass

        # The innermost link outlives the chain if any link keeps its first operand, the shared
        # one if any keeps its second.
        innermost, shared = Leaf(0.5), Leaf(1)
        probes = [weakref.ref(innermost), weakref.ref(shared)]
        falloff = innermost
        for _ in range(200000):
            falloff = MultiplyFalloffs(falloff, shared)
        del falloff, innermost, shared
        gc.collect()
        assert [probe() for probe in probes] == [None, None]


def test_module_tables():
    assert blend_falloffs.mixTypeItems == [
        ("ADD", "Add", "", "NONE", 0), ("MULTIPLY", "Multiply", "", "NONE", 1),
        ("MAX", "Max", "", "NONE", 2), ("MIN", "Min", "", "NONE", 3)]
    assert blend_falloffs.useFactorTypes == {"ADD"}


def sockets(node):
    return [(s.dataType, s.name, s.identifier) for s in node.inputs]


class TestNode:
    def test_class_shape(self):
        assert BlendFalloffsNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert BlendFalloffsNode.bl_idname == "kv_BlendFalloffsNode"
        assert BlendFalloffsNode.bl_label == "Blend Falloffs"
        assert set(BlendFalloffsNode.__annotations__) == {"mixType"}

    def test_new_node_is_max_without_factor(self):
        node = BlendFalloffsNode()
        assert node.mixType == "MAX"
        assert sockets(node) == [("Falloff", "A", "a"), ("Falloff", "B", "b")]
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [("Falloff", "Falloff", "falloff")]
        assert node.getExecutionFunctionName() == "execute_WithoutFactor"
        assert type(node.execute_WithoutFactor(U(0.1), U(0.2))) is MaxFalloffs

    def test_add_brings_the_factor_and_others_remove_it(self):
        node = BlendFalloffsNode()
        node.mixType = "ADD"
        assert sockets(node)[2] == ("Float", "Factor", "factor")
        factor = node.inputs["factor"]
        assert (factor.value, factor.minValue, factor.maxValue) == (1, 0, 1)
        assert node.getExecutionFunctionName() == "execute_WithFactor"
        for mixType in ("MULTIPLY", "MIN", "MAX"):
            node.mixType = mixType
            assert len(node.inputs) == 2 and node.getExecutionFunctionName() == "execute_WithoutFactor"

    @pytest.mark.parametrize("mixType, cls", [("MULTIPLY", MultiplyFalloffs), ("MIN", MinFalloffs),
                                               ("MAX", MaxFalloffs)])
    def test_execute_without_factor(self, mixType, cls):
        node = BlendFalloffsNode()
        node.mixType = mixType
        falloff = node.execute_WithoutFactor(a=U(0.5), b=U(0.25))
        assert type(falloff) is cls

    def test_execute_with_factor(self):
        node = BlendFalloffsNode()
        node.mixType = "ADD"
        falloff = node.execute_WithFactor(U(0.5), U(0.25), 2)
        assert type(falloff) is AddFalloffs and one(falloff) == 1.0

    @pytest.mark.parametrize("mixType, method, args", [
        ("MAX", "execute_WithFactor", (U(1), U(1), 1)),
        ("ADD", "execute_WithoutFactor", (U(1), U(1))),
    ])
    def test_a_method_not_chosen_for_the_mix_type(self, mixType, method, args):
        node = BlendFalloffsNode()
        node.mixType = mixType
        with pytest.raises(Exception, match="^should not happen$") as caught:
            getattr(node, method)(*args)
        assert type(caught.value) is Exception

    def test_execute_passes_constructor_errors(self):
        with pytest.raises(TypeError):
            BlendFalloffsNode().execute_WithoutFactor(None, U(1))

    def test_draw(self):
        layout = bpy.types.UILayout()
        node = BlendFalloffsNode()
        node.draw(layout)
        assert layout.calls == [("prop", (node, "mixType"), {"text": "", "icon": "NONE", "expand": False})]

    @pytest.mark.parametrize("mixType, inputs, expected", [
        ("ADD", {"a": U(0.5), "b": U(0.5)}, 1.0),
        ("MIN", {"a": U(0.5), "b": U(0.25)}, 0.25),
    ])
    def test_runs_in_the_tree(self, mixType, inputs, expected):
        node = BlendFalloffsNode()
        node.mixType = mixType
        assert one(runNode(node, inputs)["falloff"]) == expected

    def test_native_methods_check_self(self):
        with pytest.raises(TypeError):
            BlendFalloffsNode.getExecutionFunctionName(object())


class _Refusing:
    def __eq__(self, other):
        raise ValueError("no comparison")

    __hash__ = None


class TestHostileNodes:
    @pytest.mark.parametrize("value, error", [([], TypeError), (_Refusing(), TypeError)])
    def test_a_mix_type_that_cannot_be_looked_up(self, value, error):
        class Odd(BlendFalloffsNode):
            mixType = value

        with pytest.raises(error):
            Odd.getExecutionFunctionName(Odd.__new__(Odd))

    def test_a_mix_type_whose_comparison_raises(self):
        class Odd(BlendFalloffsNode):
            mixType = _Refusing()

        node = Odd.__new__(Odd)
        with pytest.raises(ValueError):
            node.execute_WithoutFactor(U(1), U(1))
        with pytest.raises(ValueError):
            node.execute_WithFactor(U(1), U(1), 1)

    def test_a_layout_that_raises(self):
        class Broken:
            def prop(self, *args, **keywords):
                raise KeyError("drawn")

        with pytest.raises(KeyError):
            BlendFalloffsNode().draw(Broken())
