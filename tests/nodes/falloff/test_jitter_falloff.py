"""JitterFalloff and JitterFalloffNode."""

import math
import struct

import pytest

import _kvtest
from kalvor.algorithms.value_noise import valueNoise1D
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.falloffs.falloff_core import BaseFalloff
from kalvor.data_structures.lists.core_lists import Matrix4x4List
from kalvor.execution import runNode
from kalvor.nodes.falloff.jitter_falloff import JitterFalloff, JitterFalloffNode

INT64 = 2 ** 64


def bits(x):
    return struct.pack("d", x)


def strengths(falloff, indices):
    return evaluation.FalloffEvaluator.create(falloff, "Location").evaluateIndices(indices)


def expected(index, seed, evolution, offset, amplitude, octaves, persistance):
    """The strength recomputed from the Python faces: the index's sample point wraps in 64 bits."""
    point = (index * 134127 + 2 ** 63) % INT64 - 2 ** 63
    octaves = min(max(octaves, 0), 100)
    x = float(point) + (seed * 3413123.0 + evolution)
    return valueNoise1D(x, persistance, octaves) * amplitude + offset


INDICES = [0, 1, 3, 7, 1000, -1, -5, 2 ** 40, 2 ** 62, 2 ** 63 - 1, -2 ** 63]
SETTINGS = [
    # seed, evolution, offset, amplitude, octaves, persistance
    (0, 0.0, 0.5, 0.5, 2, 0.3),
    (2, 0.5, 0.5, 0.5, 2, 0.3),
    (-7, 12.25, 0.0, 1.0, 1, 0.5),
    (123456789, -3.5, 2.0, -4.0, 5, 0.8),
    (1, 0.0, 0.5, 0.5, 100, 0.9),
    (1, 0.0, 0.5, 0.5, 250, 0.9),
    (3, 1e9, -1.0, 3.0, 8, 1.5),
]


@pytest.mark.parametrize("settings", SETTINGS)
def test_strengths_are_scaled_value_noise_at_the_index_points(settings):
    got = strengths(JitterFalloff(*settings), INDICES)
    want = [expected(index, *settings) for index in INDICES]
    assert [bits(value) for value in got] == [bits(value) for value in want]


def test_seed_is_folded_into_the_evolution_exactly():
    # 2 × 3413123 + 0.5, the sample point of index 0 and, 3 × 134127 further, of index 3
    falloff = JitterFalloff(2, 0.5, 0.5, 0.5, 2, 0.3)
    assert strengths(falloff, [0, 3]) == [
        valueNoise1D(6826246.5, 0.3, 2) * 0.5 + 0.5,
        valueNoise1D(6826246.5 + 402381, 0.3, 2) * 0.5 + 0.5]
    same = JitterFalloff(0, 6826246.5, 0.5, 0.5, 2, 0.3)
    assert strengths(same, INDICES) == strengths(falloff, INDICES)


@pytest.mark.parametrize("octaves, stored", [(-5, 0), (0, 0), (-2 ** 31, 0), (250, 100), (2 ** 31 - 1, 100)])
def test_octave_counts_are_limited(octaves, stored):
    got = strengths(JitterFalloff(4, 2.0, 0.25, 0.75, octaves, 0.6), INDICES)
    assert got == strengths(JitterFalloff(4, 2.0, 0.25, 0.75, stored, 0.6), INDICES)


@pytest.mark.parametrize("offset", [0.25, -3.0, 0.0, -0.0, 1e300])
def test_no_octaves_give_exactly_the_offset(offset):
    got = strengths(JitterFalloff(9, 4.5, offset, 1e10, -5, 0.3), INDICES)
    assert [bits(value) for value in got] == [bits(offset + 0.0)] * len(INDICES)


def test_never_clamped_and_reads_no_element():
    falloff = JitterFalloff(0, 0.0, 0.5, 0.0, 2, 0.3)  # every strength is 0.5, still no promise
    assert evaluation.isClamped(falloff) is False
    assert evaluation.getDataType(falloff) == "All"
    matrices = evaluation.FalloffEvaluator.create(falloff, "Transformation Matrix")
    assert matrices.evaluateList(Matrix4x4List(length=2)) == [0.5, 0.5]
    busy = JitterFalloff(5, 1.5, 0.5, 0.5, 3, 0.3)
    assert [_kvtest.evaluateWithoutElement(busy, i) for i in INDICES] == strengths(busy, INDICES)


def test_equal_arguments_give_equal_falloffs():
    first, second = JitterFalloff(3, 0.7, 0.5, 0.5, 4, 0.3), JitterFalloff(3, 0.7, 0.5, 0.5, 4, 0.3)
    assert strengths(first, INDICES) == strengths(first, INDICES) == strengths(second, INDICES)
    assert strengths(JitterFalloff(4, 0.7, 0.5, 0.5, 4, 0.3), INDICES) != strengths(first, INDICES)


class _Floaty:
    def __float__(self):
        return 0.25


class _Integral:
    def __index__(self):
        return 3

    def __int__(self):
        return 3


def test_keywords_and_conversions():
    by_keyword = JitterFalloff(persistance=0.3, octaves=_Integral(), amplitude=_Floaty(), offset=1,
                               evolution=True, seed=2)
    by_position = JitterFalloff(2.0, 1.0, 1.0, 0.25, 3, 0.3)
    assert strengths(by_keyword, INDICES) == strengths(by_position, INDICES)
    # a float count truncates, as the integer conversion of the other native arguments does
    assert strengths(JitterFalloff(2, 1, 1, 0.25, 3.9, 0.3), INDICES) == strengths(by_position, INDICES)
    assert isinstance(by_keyword, BaseFalloff)


@pytest.mark.parametrize("args, kwargs, error", [
    ((), {}, TypeError),
    ((1, 2, 3, 4, 5), {}, TypeError),
    ((1, 2, 3, 4, 5, 6, 7), {}, TypeError),
    ((1, 2, 3, 4, 5), {"persistence": 0.3}, TypeError),
    ((1, 2, 3, 4, 5, 6), {"seed": 1}, TypeError),
    (("1", 2, 3, 4, 5, 6), {}, TypeError),
    ((1, None, 3, 4, 5, 6), {}, TypeError),
    ((1, 2, 3, 4, "5", 6), {}, TypeError),
    ((1, 2, 3, 4, 5, [6]), {}, TypeError),
    ((1, 2, 3, 4, 2 ** 31, 6), {}, OverflowError),
    ((1, 2, 3, 4, -2 ** 31 - 1, 6), {}, OverflowError),
    ((1, 2, 3, 4, 10 ** 30, 6), {}, OverflowError),
    ((1, 2, 3, 4, math.nan, 6), {}, ValueError),
    ((10 ** 400, 2, 3, 4, 5, 6), {}, OverflowError),
])
def test_constructor_errors(args, kwargs, error):
    with pytest.raises(error):
        JitterFalloff(*args, **kwargs)


class TestNode:
    def test_sockets(self):
        node = JitterFalloffNode()
        assert [(s.dataType, s.name, s.identifier) for s in node.inputs] == [
            ("Integer", "Seed", "seed"), ("Float", "Evolution", "evolution"), ("Float", "Speed", "speed"),
            ("Float", "Offset", "offset"), ("Float", "Amplitude", "amplitude"),
            ("Integer", "Octaves", "octaves"), ("Float", "Persistance", "persistance")]
        assert [s.value for s in node.inputs][2:] == [1, 0.5, 0.5, 2, 0.3]
        assert node.inputs["speed"].minValue == 0
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [("Falloff", "Falloff", "falloff")]

    @pytest.mark.parametrize("speed, factor", [
        (1, 0.1), (1.0, 0.1), (10, 1.0), (0, 0.0), (-2, 0.0), (-0.0, -0.0), (25, 2.5), (True, 0.1),
    ])
    def test_speed_scales_the_evolution(self, speed, factor):
        falloff = JitterFalloffNode().execute(3, 7.0, speed, 0.5, 0.5, 2, 0.3)
        assert type(falloff) is JitterFalloff
        assert strengths(falloff, INDICES) == strengths(JitterFalloff(3, 7.0 * factor, 0.5, 0.5, 2, 0.3), INDICES)

    def test_negative_and_zero_speed_ignore_the_evolution(self):
        node = JitterFalloffNode()
        still = strengths(node.execute(3, 0.0, 1, 0.5, 0.5, 2, 0.3), INDICES)
        for speed in (-2, 0):
            for evolution in (5.0, -123.0, 1e300):
                assert strengths(node.execute(3, evolution, speed, 0.5, 0.5, 2, 0.3), INDICES) == still

    def test_nan_speed_passes_through(self):
        falloff = JitterFalloffNode().execute(0, 1.0, math.nan, 0.5, 0.5, 2, 0.3)
        assert all(math.isnan(value) for value in strengths(falloff, [0, 1]))

    @pytest.mark.parametrize("args", [
        (0, 1.0, "fast", 0.5, 0.5, 2, 0.3),       # no comparison with 0
        (0, "far", 1, 0.5, 0.5, 2, 0.3),          # no product with the factor
        (0, 1.0, 1, 0.5, 0.5, "two", 0.3),        # the constructor refuses
        (0, 1.0, 1, 0.5, 0.5, 2),                 # six values for seven inputs
    ])
    def test_execute_errors_reach_the_tree(self, args):
        with pytest.raises(TypeError):
            JitterFalloffNode().execute(*args)

    def test_runs_in_the_tree_with_socket_values(self):
        node = JitterFalloffNode()
        node.inputs["seed"].value = 4
        node.inputs["evolution"].value = 2.0
        falloff = runNode(node)["falloff"]
        assert strengths(falloff, INDICES) == strengths(JitterFalloff(4, 0.2, 0.5, 0.5, 2, 0.3), INDICES)
        linked = runNode(node, {"speed": 20, "octaves": 3})["falloff"]
        assert strengths(linked, INDICES) == strengths(JitterFalloff(4, 4.0, 0.5, 0.5, 3, 0.3), INDICES)

    def test_native_methods_check_self(self):
        with pytest.raises(TypeError):
            JitterFalloffNode.execute(object(), 0, 0.0, 1, 0.5, 0.5, 2, 0.3)
        with pytest.raises(TypeError):
            JitterFalloffNode.create(None)
