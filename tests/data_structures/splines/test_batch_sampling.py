"""The kinds' written-out sampling loops against Spline's own sampler, which makes one evaluation
call per sample: bit for bit, over edge ranges, amounts around the block size, segment counts,
special coordinates and uniform tables from overrides."""

import math
import struct

import numpy
import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import FloatList, Vector3DList
from kalvor.data_structures.splines.cubic_spline import CubicSpline
from kalvor.data_structures.splines.linear_spline import LinearSpline

F = numpy.float32
INF = math.inf
NAN = math.nan
BELOW_ONE = float(numpy.nextafter(F(1), F(0)))
SUBNORMAL = float(numpy.finfo(F).smallest_subnormal)

RANGES = [
    (0.0, 1.0), (1.0, 0.0), (0.0, BELOW_ONE), (BELOW_ONE, 1.0), (0.25, 0.75), (0.9, 0.15),
    (-0.0, 1.0), (0.0, 0.0), (1.0, 1.0), (NAN, 1.0), (0.0, NAN), (-INF, INF), (INF, -INF),
    (0.0, INF), (-0.5, 1.5), (SUBNORMAL, 1.0), (0.0, SUBNORMAL), (-SUBNORMAL, SUBNORMAL),
]
AMOUNTS = [0, 1, 2, 3, 7, 255, 256, 257, 600]
COUNTS = [2, 3, 5, 17, 64, 1001]
EVALUATIONS = ["evaluate", "uniform", "tangent", "uniformTangent"]


def nan_with(sign, payload):
    return struct.unpack("<f", struct.pack("<I", (sign << 31) | 0x7FC00000 | payload))[0]


def wavy(n, seed):
    rng = numpy.random.default_rng(seed)
    return (rng.standard_normal((n, 3)) * 10).astype(F)


# Coordinates where results are not finite or not normal: the loops hand NaN results back to the
# evaluation function, since two NaNs with different payloads may meet in one component.
SPECIAL = [0.0, -0.0, INF, -INF, SUBNORMAL, -SUBNORMAL, 3e38, -3e38, 1.0,
           nan_with(0, 1), nan_with(1, 2), nan_with(0, 0x3FFFFF), nan_with(1, 0)]


def special(n, seed):
    rng = numpy.random.default_rng(seed)
    return numpy.array(SPECIAL, dtype=F)[rng.integers(0, len(SPECIAL), (n, 3))]


def vectors(array):
    lst = Vector3DList(length=len(array))
    numpy.frombuffer(lst.getMemoryView(), dtype=F)[:] = numpy.asarray(array, dtype=F).ravel()
    return lst


def make(kind, coordinates, cyclic, seed, cls=None):
    n = len(coordinates)
    if kind == "linear":
        return (cls or LinearSpline)(vectors(coordinates), cyclic)
    offsets = wavy(n, seed + 1)
    return (cls or CubicSpline)(vectors(coordinates), vectors(coordinates - offsets),
                                vectors(coordinates + offsets), cyclic)


def bits(samples):
    return numpy.frombuffer(samples.getMemoryView(), dtype=numpy.uint32).copy()


def mismatch(s, evaluation, amount, start, end):
    """None when the kind's sampler, and its loop in every instruction set, write the bits one call
    per sample writes; else where the first differs."""
    each = bits(_kvtest.splineSampleEachLowLevel(s, evaluation, amount, start, end))
    runs = [("table", _kvtest.splineSampleLowLevel(s, evaluation, amount, start, end))]
    if evaluation in ("evaluate", "uniform"):
        loops = _kvtest.splineSampleOnIsas(s, evaluation, amount, start, end)
        runs += [] if loops is None else list(enumerate(loops))
    for name, run in runs:
        got = bits(run)
        if not numpy.array_equal(got, each):
            i = int(numpy.flatnonzero(got != each)[0])
            return (name, evaluation, amount, start, end, i // 3, hex(got[i]), hex(each[i]))
    return None


def all_mismatches(s, evaluations=EVALUATIONS, amounts=AMOUNTS, ranges=RANGES):
    return [m for e in evaluations for a in amounts for start, end in ranges
            if (m := mismatch(s, e, a, start, end)) is not None]


@pytest.mark.parametrize("kind", ["linear", "cubic"])
@pytest.mark.parametrize("cyclic", [False, True])
@pytest.mark.parametrize("coordinates", [wavy, special])
def test_loops_write_what_one_call_per_sample_writes(kind, cyclic, coordinates):
    for count in COUNTS:
        s = make(kind, coordinates(count, count), cyclic, count)
        s.ensureUniformConverter(50)
        assert len(_kvtest.splineSampleOnIsas(s, "evaluate", 3, 0.0, 1.0)) >= 1
        assert all_mismatches(s) == [], count


@pytest.mark.parametrize("table", [
    [], [0.5], [NAN, -1.0, 2.0, 0.5, INF], [1.0, 0.0], [-0.0, SUBNORMAL, BELOW_ONE, 1.0],
    [nan_with(1, 5), nan_with(0, 7)],
])
def test_uniform_tables_from_an_override(table):
    # a subclass's getUniformParameters builds whatever table it likes; both samplers read it alike
    class Odd(LinearSpline):
        def getUniformParameters(self, amount):
            return FloatList.fromValues(table)

    s = Odd(vectors(wavy(9, 3)), True)
    s.ensureUniformConverter(4)
    assert all_mismatches(s, ["uniform"], [1, 5, 300]) == []


@pytest.mark.parametrize("kind", ["linear", "cubic"])
def test_a_missing_uniform_table_maps_every_parameter_to_zero(kind):
    s = make(kind, wavy(9, 3), False, 3)
    assert all_mismatches(s, ["uniform"], [1, 5, 300]) == []
    assert {tuple(v) for v in _kvtest.splineSampleLowLevel(s, "uniform", 5, 0.0, 1.0)} == {tuple(s.evaluate(0))}


@pytest.mark.parametrize("kind", ["linear", "cubic"])
def test_splines_the_loops_leave_to_the_function(kind):
    # below two points, and a cubic's lists of different lengths, the function answers with zeros
    short = make(kind, wavy(1, 1), False, 1)
    assert all_mismatches(short, ["evaluate"], [1, 300], [(0.0, 1.0)]) == []
    if kind == "cubic":
        s = make(kind, wavy(6, 2), False, 2)
        s.leftHandles.append((1, 2, 3))
        assert all_mismatches(s, ["evaluate"], [1, 300], [(0.0, 1.0)]) == []


def test_subclasses_sample_as_their_class_and_keep_their_overrides():
    class Subclass(LinearSpline):
        def getSamples(self, amount, start=0, end=1):
            return Vector3DList.fromValues([(7, 7, 7)] * amount)

    coordinates = wavy(40, 5)
    s, plain = Subclass(vectors(coordinates)), LinearSpline(vectors(coordinates))
    assert bits(_kvtest.splineSampleLowLevel(s, "evaluate", 300, 0.0, 1.0)).tolist() == \
        bits(plain.getSamples(300)).tolist()
    assert [tuple(v) for v in _kvtest.splineGetSamples(s, 2)] == [(7, 7, 7)] * 2
