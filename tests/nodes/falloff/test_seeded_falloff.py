"""SeededFalloff and SeededFalloffNode."""

import math
import struct

import pytest

import _kvtest
from kalvor.algorithms.random import uniformRandomScalar
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.falloffs.falloff_core import BaseFalloff
from kalvor.execution import runNode
from kalvor.nodes.falloff.seeded_falloff import SeededFalloff, SeededFalloffNode

MODULUS = 2147483647


def bits(x):
    return struct.pack("d", x)


def strengths(falloff, indices):
    return evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices(indices)


def wrap(value, width):
    return (value + 2 ** (width - 1)) % 2 ** width - 2 ** (width - 1)


def mixed(seed):
    """The constructor's stored seed: the product wrapped to 32 bits, then the floored remainder."""
    return wrap(seed * 534523, 32) % MODULUS


def elementSeed(seed, index):
    return wrap(mixed(seed) + index, 64) % MODULUS


@pytest.mark.parametrize("seed, stored", [
    (0, 0), (1, 534523), (4017, 2147178891), (4018, 229765), (-1, 2146949124),
    (4018, 4018 * 534523 - 2 ** 32 + MODULUS),  # 2 less than the widened product's remainder
    (-2 ** 31, mixed(-2 ** 31)), (2 ** 31 - 1, mixed(2 ** 31 - 1)),
])
def test_index_zero_uses_the_mixed_seed(seed, stored):
    assert mixed(seed) == stored
    assert strengths(SeededFalloff(seed, 0, 1), [0]) == [uniformRandomScalar(stored, 0, 1)]


@pytest.mark.parametrize("seed, index, source", [
    (0, 5, 5),
    (-1, 534523, 0),            # the sum passes 2147483646 and wraps back to 0
    (-1, 534524, 1),
    (-1, 534522, 2147483646),
    (7, -3, elementSeed(7, -3)),
    (0, -1, 2147483646),         # floored: a negative sum has the divisor added
    (12345, 2 ** 63 - 1, elementSeed(12345, 2 ** 63 - 1)),  # the 64-bit sum wraps
    (12345, -2 ** 63, elementSeed(12345, -2 ** 63)),
    (3, 10 ** 15, elementSeed(3, 10 ** 15)),
])
def test_consecutive_indices_use_consecutive_seeds(seed, index, source):
    assert elementSeed(seed, index) == source
    for low, high in [(0.0, 1.0), (0.8, 0.2), (-5.0, 5.0)]:
        got = strengths(SeededFalloff(seed, low, high), [index])
        assert bits(got[0]) == bits(uniformRandomScalar(source, low, high))


def test_bounds_are_passed_in_their_order():
    # the source draws from the other end with reversed bounds; the falloff does not swap them
    forward, backward = SeededFalloff(8, 0.2, 0.8), SeededFalloff(8, 0.8, 0.2)
    indices = list(range(6))
    assert strengths(backward, indices) == [uniformRandomScalar(elementSeed(8, i), 0.8, 0.2) for i in indices]
    assert strengths(backward, indices) != strengths(forward, indices)


@pytest.mark.parametrize("low, high, clamped", [
    (0, 1, True), (0.2, 0.8, True), (0.8, 0.2, True), (1, 1, True), (0, 0, True), (-0.0, 0.0, True),
    (-0.1, 0.5, False), (0, 1.5, False), (1.5, 0.5, False), (-1, -1, False),
    (0.5, math.nan, True), (math.nan, 0.5, False), (math.nan, math.nan, False),
    (0, math.inf, False), (-math.inf, 1, False),
])
def test_clamped_when_both_bounds_lie_in_zero_to_one(low, high, clamped):
    falloff = SeededFalloff(3, low, high)
    assert evaluation.isClamped(falloff) is clamped
    assert evaluation.getDataType(falloff) == "All"


def test_strengths_stay_within_the_bounds_and_repeat():
    falloff = SeededFalloff(99, 0.8, 0.2)
    indices = list(range(-50, 50)) + [2 ** 63 - 1]
    values = strengths(falloff, indices)
    assert all(0.2 <= value <= 0.8 for value in values)
    assert strengths(falloff, indices) == values == strengths(SeededFalloff(99, 0.8, 0.2), indices)
    assert [_kvtest.evaluateWithoutElement(falloff, i) for i in indices] == values


class _Integral:
    def __int__(self):
        return 4018


@pytest.mark.parametrize("args, kwargs", [
    ((4018, 0.25, 0.75), {}),
    ((), {"maxValue": 0.75, "minValue": 0.25, "seed": 4018}),
    ((_Integral(), 0.25, 0.75), {}),
    ((4018.9, 0.25, 0.75), {}),   # floats truncate, as the other native integer arguments do
])
def test_keywords_and_conversions(args, kwargs):
    falloff = SeededFalloff(*args, **kwargs)
    assert strengths(falloff, [0, 1]) == [uniformRandomScalar(229765 + i, 0.25, 0.75) for i in (0, 1)]
    assert isinstance(falloff, BaseFalloff)


@pytest.mark.parametrize("args, kwargs, error", [
    ((), {}, TypeError),
    ((1, 0), {}, TypeError),
    ((1, 0, 1, 2), {}, TypeError),
    ((1, 0), {"max": 1}, TypeError),
    ((1, 0, 1), {"seed": 2}, TypeError),
    (("1", 0, 1), {}, TypeError),
    ((None, 0, 1), {}, TypeError),
    ((1, "0", 1), {}, TypeError),
    ((1, 0, None), {}, TypeError),
    ((2 ** 31, 0, 1), {}, OverflowError),
    ((-2 ** 31 - 1, 0, 1), {}, OverflowError),
    ((10 ** 30, 0, 1), {}, OverflowError),
    ((1, 10 ** 400, 1), {}, OverflowError),
])
def test_constructor_errors(args, kwargs, error):
    with pytest.raises(error):
        SeededFalloff(*args, **kwargs)


class TestNode:
    def test_sockets(self):
        node = SeededFalloffNode()
        assert [(s.dataType, s.name, s.identifier, s.value, s.minValue, s.maxValue) for s in node.inputs] == [
            ("Integer", "Seed", "seed", 0, None, None),
            ("Float", "Min", "minValue", 0.0, 0, 1),
            ("Float", "Max", "maxValue", 1.0, 0, 1)]
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [("Falloff", "Falloff", "falloff")]

    @pytest.mark.parametrize("seed, constructorSeed", [
        (-1, 2147483646), (2147483647, 0), (2147483648, 1), (5, 5), (-2 ** 40, -2 ** 40 % MODULUS),
        (10 ** 30, 10 ** 30 % MODULUS), (-10 ** 30, -10 ** 30 % MODULUS),
    ])
    def test_execute_brings_any_seed_into_range(self, seed, constructorSeed):
        falloff = SeededFalloffNode().execute(seed, 0.2, 0.9)
        assert type(falloff) is SeededFalloff
        indices = [0, 1, 534523, 10 ** 12]
        assert strengths(falloff, indices) == strengths(SeededFalloff(constructorSeed, 0.2, 0.9), indices)

    @pytest.mark.parametrize("args", [("seed", 0, 1), (None, 0, 1), (1, "low", 1), (1, 0)])
    def test_execute_errors_reach_the_tree(self, args):
        with pytest.raises(TypeError):
            SeededFalloffNode().execute(*args)

    def test_runs_in_the_tree_with_socket_values(self):
        node = SeededFalloffNode()
        node.inputs["seed"].value = 4018
        node.inputs["maxValue"].value = 0.5
        falloff = runNode(node)["falloff"]
        assert strengths(falloff, [0, 3]) == [uniformRandomScalar(229765 + i, 0.0, 0.5) for i in (0, 3)]
        assert evaluation.isClamped(falloff)
        outside = runNode(node, {"maxValue": 2.0})["falloff"]
        assert not evaluation.isClamped(outside)

    def test_native_methods_check_self(self):
        with pytest.raises(TypeError):
            SeededFalloffNode.execute(object(), 0, 0.0, 1.0)
        with pytest.raises(TypeError):
            SeededFalloffNode.create(None)
