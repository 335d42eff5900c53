"""UniformFalloff and UniformFalloffNode."""

import math

import pytest

import bpy
from kalvor.base_types import KalvorNode
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.falloffs.falloff_core import BaseFalloff
from kalvor.data_structures.lists.core_lists import Matrix4x4List, Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff, UniformFalloffNode


@pytest.mark.parametrize("value, clamped", [
    (0.0, True), (1.0, True), (-0.0, True), (1, True), (0.5, True), (True, True),
    (1.0000001, False), (-0.5, False), (math.inf, False), (-math.inf, False), (math.nan, False),
    (2.5, False), (-1e-300, False),
])
def test_clamped_exactly_within_zero_to_one(value, clamped):
    falloff = UniformFalloff(value)
    assert evaluation.isClamped(falloff) is clamped
    assert evaluation.getDataType(falloff) == "All"


def test_every_element_gets_the_value_unclamped():
    falloff = UniformFalloff(2.5)
    evaluator = evaluation.FalloffEvaluator.create(falloff, "Location")
    assert evaluator.evaluateIndices([0, 10 ** 9, -7, 2 ** 63 - 1]) == [2.5] * 4
    assert evaluator.evaluateList(Vector3DList.fromValues([(1, 2, 3), (-9, 0, 4)])) == [2.5, 2.5]
    matrices = evaluation.FalloffEvaluator.create(falloff, "Transformation Matrix")
    assert matrices.evaluateList(Matrix4x4List(length=3)) == [2.5] * 3


def test_integer_is_stored_as_float():
    values = evaluation.FalloffEvaluator.create(UniformFalloff(1), "Location").evaluateIndices([0])
    assert values == [1.0] and type(values[0]) is float


class _Floaty:
    def __float__(self):
        return 0.25


@pytest.mark.parametrize("args, kwargs, error", [
    ((), {}, TypeError), ((1, 2), {}, TypeError), ((), {"strength": 1}, TypeError),
    (("0.5",), {}, TypeError), ((None,), {}, TypeError), ((1,), {"value": 2}, TypeError),
    ((10 ** 400,), {}, OverflowError),
])
def test_constructor_errors(args, kwargs, error):
    with pytest.raises(error):
        UniformFalloff(*args, **kwargs)


def test_constructor_takes_the_keyword_and_float_conversions():
    falloff = UniformFalloff(value=_Floaty())
    assert evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices([3]) == [0.25]
    assert isinstance(falloff, BaseFalloff)


def test_reinitialisation_is_refused_and_changes_nothing():
    falloff = UniformFalloff(0.5)
    with pytest.raises(TypeError):
        falloff.__init__(5.0)
    assert evaluation.isClamped(falloff)
    assert evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices([0]) == [0.5]


def test_subclass_skipping_init_evaluates_to_zero():
    class Skipping(UniformFalloff):
        def __init__(self):
            pass

    falloff = Skipping()
    assert evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices([1]) == [0.0]
    assert not evaluation.isClamped(falloff)


class TestNode:
    def test_class_shape(self):
        assert UniformFalloffNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert UniformFalloffNode.bl_idname == "kv_UniformFalloffNode"
        assert UniformFalloffNode.bl_label == "Uniform Falloff"
        assert UniformFalloffNode.__module__ == "kalvor.nodes.falloff.uniform_falloff"
        assert not hasattr(UniformFalloffNode, "draw")
        assert UniformFalloffNode.__annotations__ == {}

    def test_sockets(self):
        node = UniformFalloffNode()
        assert [(s.dataType, s.name, s.identifier) for s in node.inputs] == [("Float", "Strength", "strength")]
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [("Falloff", "Falloff", "falloff")]

    def test_execute_returns_a_new_uniform_falloff(self):
        node = UniformFalloffNode()
        first, second = node.execute(0.3), node.execute(strength=0.3)
        assert type(first) is UniformFalloff and first is not second
        evaluator = evaluation.FalloffEvaluator.create(first, "Location")
        assert evaluator.evaluateIndices([0]) == [0.3]

    def test_execute_passes_constructor_errors(self):
        with pytest.raises(TypeError):
            UniformFalloffNode().execute("strong")

    def test_runs_in_the_tree_with_the_socket_value_when_unlinked(self):
        node = UniformFalloffNode()
        node.inputs["strength"].value = 0.75
        falloff = runNode(node)["falloff"]
        assert evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices([5]) == [0.75]

    def test_native_methods_check_self(self):
        with pytest.raises(TypeError):
            UniformFalloffNode.execute(object(), 1.0)
        with pytest.raises(TypeError):
            UniformFalloffNode.create(None)
