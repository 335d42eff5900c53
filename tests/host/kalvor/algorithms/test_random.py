"""kalvor.algorithms.random: native forms through their declarations, Python forms, seed reduction."""

import math
import struct

import pytest

import _kvtest
import kalvor.algorithms.random as random

native = _kvtest.randomNative

SEEDS = [-2**31, -2**31 + 1, -534523, -1, 0, 1, 2, 5, 534523, 2147483646, 2**31 - 1]
BOUNDS = [(0.0, 1.0), (0.2, 0.8), (0.8, 0.2), (1.0, 1.0), (-0.0, 0.0), (-2.0, 2.0), (3.0, -3.0),
          (-1e308, 1e308), (1e308, 1e308), (5e-324, 1e-323)]


def bits(x):
    return struct.pack("d", x)


def test_declarations():
    published = _kvtest.publishedForms(random)
    assert published == {
        "randomScalar": ["double (int)"],
        "randomScalar_Positive": ["double (int)"],
        "uniformRandomScalar": ["double (int, double, double)"],
        "uniformRandomInteger": ["int (int, int, int)"],
    }


@pytest.mark.parametrize("low, high", BOUNDS)
@pytest.mark.parametrize("seed", SEEDS)
def test_uniform_scalar_stays_in_the_closed_range_of_the_bounds(seed, low, high):
    value = native("uniformRandomScalar", seed, low, high)
    assert min(low, high) <= value <= max(low, high)
    assert bits(native("uniformRandomScalar", seed, low, high)) == bits(value)
    assert bits(random.uniformRandomScalar(seed, low, high)) == bits(value)


@pytest.mark.parametrize("seed", SEEDS)
def test_scalars_lie_in_their_ranges(seed):
    positive = native("randomScalar_Positive", seed)
    assert 0.0 <= positive < 1.0
    assert -1.0 <= native("randomScalar", seed) < 1.0
    assert random.randomScalar_Positive(seed) == positive
    assert random.randomScalar(seed) == native("randomScalar", seed)


def test_reversed_bounds_mirror_the_draw():
    # the same fraction taken from the other end
    for seed in SEEDS:
        assert native("uniformRandomScalar", seed, 0.0, 1.0) == pytest.approx(
            1.0 - native("uniformRandomScalar", seed, 1.0, 0.0), abs=1e-15)


@pytest.mark.parametrize("low, high", [(0, 0), (0, 1), (-3, 3), (7, 2), (-2**31, 2**31 - 1),
                                       (2**31 - 1, 2**31 - 1), (-2**31, -2**31)])
@pytest.mark.parametrize("seed", SEEDS)
def test_uniform_integer_includes_both_ends(seed, low, high):
    value = native("uniformRandomInteger", seed, low, high)
    assert min(low, high) <= value <= max(low, high)
    assert random.uniformRandomInteger(seed, low, high) == value


def test_uniform_integer_reaches_every_value_of_a_small_range():
    assert {native("uniformRandomInteger", seed, 0, 4) for seed in range(200)} == set(range(5))


def test_a_run_of_seeds_never_repeats_a_value():
    # the list sampling walks seed sequences and needs fresh positions along them
    values = [native("randomScalar_Positive", seed) for seed in range(-20000, 20000)]
    assert len(set(values)) == len(values)
    assert sum(values) / len(values) == pytest.approx(0.5, abs=0.01)


@pytest.mark.parametrize("seed", [-1, 0, 5, 2**31 - 1])
@pytest.mark.parametrize("turns", [-3, 1, 2**40])
def test_python_seeds_of_any_size_are_reduced_modulo_2_to_the_32(seed, turns):
    big = seed + turns * 2**32
    assert random.randomScalar(big) == native("randomScalar", seed)
    assert random.uniformRandomScalar(big, 0.8, 0.2) == native("uniformRandomScalar", seed, 0.8, 0.2)
    assert random.uniformRandomInteger(big, -5, 5) == native("uniformRandomInteger", seed, -5, 5)
    assert random.uniformRandomScalarWithTwoSeeds(big, big, 0, 1) == random.uniformRandomScalarWithTwoSeeds(
        seed, seed, 0, 1)
    assert random.randomScalarTuple(big, 3, 2.0) == random.randomScalarTuple(seed, 3, 2.0)


def test_python_forms_take_integer_conversions_and_keywords():
    assert random.randomScalar(5.9) == random.randomScalar(5)
    assert random.uniformRandomScalar(seed=3, minValue=0, maxValue=2) == random.uniformRandomScalar(3, 0, 2)
    with pytest.raises(TypeError):
        random.randomScalar("5")
    with pytest.raises(TypeError):
        random.uniformRandomScalar(1, 2)


def test_integer_bounds_beyond_32_bits_overflow():
    with pytest.raises(OverflowError):
        random.uniformRandomInteger(0, 0, 2**31)


@pytest.mark.parametrize("seeds", [(0, 0), (1, 2), (2, 1), (-2**31, 2**31 - 1), (10**30, -10**30)])
def test_two_seeds(seeds):
    value = random.uniformRandomScalarWithTwoSeeds(*seeds, 0.8, 0.2)
    assert 0.2 <= value <= 0.8
    assert bits(random.uniformRandomScalarWithTwoSeeds(*seeds, 0.8, 0.2)) == bits(value)


def test_two_seeds_depend_on_both_and_their_order():
    values = {random.uniformRandomScalarWithTwoSeeds(a, b, 0, 1) for a in range(30) for b in range(30)}
    assert len(values) == 900


def test_scalar_tuple():
    values = random.randomScalarTuple(7, 3, 2.0)
    assert type(values) is tuple and len(values) == 3 and len(set(values)) == 3
    assert all(-2.0 <= v <= 2.0 for v in values)
    assert random.randomScalarTuple(7, 3, 2.0) == values
    assert random.randomScalarTuple(7, 5, 2.0)[:3] == values
    assert random.randomScalarTuple(8, 3, 2.0) != values
    assert random.randomScalarTuple(7, 0, 2.0) == ()
    assert all(v == 0 for v in random.randomScalarTuple(7, 3, 0.0))
    assert all(-1.0 <= v <= 1.0 for v in random.randomScalarTuple(7, 10, -1.0))


def test_scalar_tuple_refuses_a_negative_count():
    with pytest.raises(ValueError, match="count must not be negative"):
        random.randomScalarTuple(0, -1, 1.0)


def test_nan_bounds_give_nan():
    assert math.isnan(random.uniformRandomScalar(1, float("nan"), 1.0))


def wrap32(value):
    return (value + 2**31) % 2**32 - 2**31


@pytest.mark.parametrize("start, step", [(5, 242243), (5, 341345), (-7, 6745629), (2**31 - 1, 242243)])
def test_the_seed_runs_of_list_sampling_never_repeat_a_value(start, step):
    values = {native("randomScalar_Positive", wrap32(start + k * step)) for k in range(10**4)}
    assert len(values) == 10**4


class TestRecord:
    def test_off_until_started(self, isolated):
        done = isolated("""
            import _kvtest, kalvor.algorithms.random as random
            _kvtest.randomNative("uniformRandomInteger", 7, 0, 3)
            print(random.stopRecording())
        """)
        assert done.returncode == 0, done.stderr
        assert done.stdout.strip() == "[]"

    def test_native_calls_in_order_with_their_arguments(self):
        random.startRecording()
        try:
            native("uniformRandomInteger", 7, 0, 3)
            native("randomScalar_Positive", -2**31)
            native("uniformRandomScalar", 2, 0.25, -1e308)
            native("randomScalar", 2**31 - 1)
            native("uniformRandomInteger", 7, 0, 3)
        finally:
            calls = random.stopRecording()
        assert calls == [("uniformRandomInteger", (7, 0, 3)), ("randomScalar_Positive", (-2**31,)),
                         ("uniformRandomScalar", (2, 0.25, -1e308)), ("randomScalar", (2**31 - 1,)),
                         ("uniformRandomInteger", (7, 0, 3))]
        assert type(calls[0][1][1]) is int and type(calls[2][1][1]) is float

    def test_python_calls_are_not_native_calls(self):
        random.startRecording()
        random.uniformRandomInteger(7, 0, 3)
        random.randomScalarTuple(1, 3, 1.0)
        assert random.stopRecording() == []

    def test_stopping_ends_and_empties_the_record_and_starting_clears_it(self):
        random.startRecording()
        native("randomScalar", 1)
        random.startRecording()
        native("randomScalar", 2)
        assert random.stopRecording() == [("randomScalar", (2,))]
        native("randomScalar", 3)
        assert random.stopRecording() == []

    def test_recorded_draws_give_the_same_values(self):
        expected = native("uniformRandomScalar", 9, -1.0, 1.0)
        random.startRecording()
        try:
            assert native("uniformRandomScalar", 9, -1.0, 1.0) == expected
        finally:
            random.stopRecording()
