"""kalvor.math.vector through the addresses its binders get: single-precision Vector3 arithmetic."""

import math
import struct

import pytest
from mathutils import Vector

import _kvtest


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def call(name, *args):
    return _kvtest.vectorCall(name, *args)


def test_declarations():
    import kalvor.math.vector as module

    pair = "void (Vector3 *, Vector3 *, Vector3 *)"
    expected = {name: pair for name in ["addVec3", "subVec3", "multVec3", "divideVec3", "crossVec3",
                                        "projectVec3", "reflectVec3", "snapVec3"]}
    expected.update(absoluteVec3="void (Vector3 *, Vector3 *)", normalizeVec3="void (Vector3 *, Vector3 *)",
                    normalizeLengthVec3="void (Vector3 *, Vector3 *, float)",
                    scaleVec3="void (Vector3 *, Vector3 *, float)",
                    mixVec3="void (Vector3 *, Vector3 *, Vector3 *, float)",
                    lengthVec3="float (Vector3 *)", distanceVec3="float (Vector3 *, Vector3 *)",
                    distanceSquaredVec3="float (Vector3 *, Vector3 *)",
                    normalizeVec3_InPlace="void (Vector3 *)")
    published = _kvtest.publishedForms(module)
    assert published == {name: [text] for name, text in expected.items()}


A, B = (1.0, -2.0, 3.0), (4.0, 0.5, -2.0)

CASES = [
    ("addVec3", (A, B), (5.0, -1.5, 1.0)),
    ("subVec3", (A, B), (-3.0, -2.5, 5.0)),
    ("multVec3", (A, B), (4.0, -1.0, -6.0)),
    ("divideVec3", (A, B), (0.25, -4.0, -1.5)),
    ("divideVec3", (A, (0, 2, 0)), (0.0, -1.0, 0.0)),
    ("divideVec3", (A, (-0.0, 1, 1)), (0.0, -2.0, 3.0)),
    ("crossVec3", ((1, 0, 0), (0, 1, 0)), (0.0, 0.0, 1.0)),
    ("crossVec3", ((0, 1, 0), (1, 0, 0)), (0.0, 0.0, -1.0)),
    ("crossVec3", (A, B), (2.5, 14.0, 8.5)),
    ("projectVec3", ((3, 4, 5), (0, 2, 0)), (0.0, 4.0, 0.0)),
    ("reflectVec3", ((1, -1, 2), (0, 3, 0)), (1.0, 1.0, 2.0)),
    ("reflectVec3", ((1, -1, 2), (0, 0, 0)), (1.0, -1.0, 2.0)),
    ("snapVec3", ((2.5, 3.5, -2.5), (1, 1, 1)), (2.0, 4.0, -2.0)),
    ("snapVec3", ((2.6, 7.0, 1.25), (1, 0, 0.5)), (3.0, 7.0, 1.0)),
    ("snapVec3", ((2.5, 0, 0), (-1, 1, 1)), (2.0, 0.0, 0.0)),
    ("absoluteVec3", ((-1, 0, -0.0),), (1.0, 0.0, 0.0)),
    ("normalizeVec3", ((0, 3, 4),), (0.0, 0.6000000238418579, 0.800000011920929)),
    ("normalizeVec3", ((0, 0, 0),), (0.0, 0.0, 0.0)),
    ("normalizeVec3_InPlace", ((0, 0, -2),), (0.0, 0.0, -1.0)),
    ("normalizeVec3_InPlace", ((0, 0, 0),), (0.0, 0.0, 0.0)),
    ("normalizeLengthVec3", ((0, 0, 2), 3), (0.0, 0.0, 3.0)),
    ("normalizeLengthVec3", ((0, 0, 0), 3), (0.0, 0.0, 0.0)),
    ("scaleVec3", (A, -2), (-2.0, 4.0, -6.0)),
    ("mixVec3", (A, B, 0), A),
    ("mixVec3", (A, B, 1), B),
    ("mixVec3", (A, B, 0.5), (2.5, -0.75, 0.5)),
    ("lengthVec3", ((2, 3, 6),), 7.0),
    ("lengthVec3", ((1, 1, 1),), f32(math.sqrt(3))),
    ("distanceVec3", ((1, 1, 1), (3, 4, 7)), 7.0),
    ("distanceSquaredVec3", ((1, 1, 1), (3, 4, 7)), 49.0),
]


@pytest.mark.parametrize("name, args, expected", CASES)
def test_operations(name, args, expected):
    assert call(name, *args) == expected


def test_results_are_single_precision():
    assert call("addVec3", (0.1, 0, 0), (0.2, 0, 0))[0] == f32(f32(0.1) + f32(0.2))


@pytest.mark.parametrize("name", ["project", "reflect", "cross"])
@pytest.mark.parametrize("a, b", [((1, 2, 3), (-2, 0.5, 4)), ((0.3, -7, 2), (5, 5, -1))])
def test_agrees_with_the_host_vector(name, a, b):
    expected = getattr(Vector(a), name)(Vector(b))
    assert call(name + "Vec3", a, b) == pytest.approx(tuple(expected), rel=1e-6, abs=1e-6)


def test_snap_agrees_with_the_single_value_rounding():
    values, step = (0.5, 1.5, -0.5), (1, 1, 1)
    assert call("snapVec3", values, step) == tuple(float(round(v)) for v in values)


def test_projecting_onto_zero_gives_no_number_as_the_host_does():
    assert all(math.isnan(v) for v in call("projectVec3", (3, 4, 5), (0, 0, 0)))


# Zero, too short to have a direction (the host's limit is a squared length of 1e-35), just long
# enough, huge and mixed vectors.
AGREEING = [(0, 0, 0), (1e-20, 0, 0), (3e-18, 0, 0), (1e-17, 0, 0), (0, -4e-18, 3e-18),
            (1, 2, 3), (-0.3, 7, 2.5), (1e18, -1e18, 5)]


def _same(native, host):
    assert len(native) == len(host)
    for n, h in zip(native, host):
        assert (math.isnan(n) and math.isnan(h)) or n == pytest.approx(h, rel=1e-6, abs=1e-30)


@pytest.mark.parametrize("b", AGREEING)
@pytest.mark.parametrize("a", [(1, 2, 3), (0, 0, 0), (-5, 0.5, 1e-3)])
def test_project_and_reflect_agree_with_the_host_vector_at_every_length(a, b):
    for name in ("project", "reflect"):
        _same(call(name + "Vec3", a, b), tuple(getattr(Vector(a), name)(Vector(b))))


@pytest.mark.parametrize("a", AGREEING)
@pytest.mark.parametrize("length", [0, 1, -2.5, 1e-3, math.inf])
def test_normalize_length_agrees_with_normalized_times_length(a, length):
    _same(call("normalizeLengthVec3", a, length), tuple(Vector(a).normalized() * length))
