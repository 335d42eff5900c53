"""The curve mapping over the host's own F-curves: real actions' curves with keyframes in every kind of
interpolation and extrapolation give what the curve's evaluate gives; and the stand-in F-curve held
against the real one where the stand-in evaluates."""

import importlib.util
import math
import os

import bpy
import pytest

import _kvtest
import kalvor.algorithms.interpolations.implementations as lib
from kalvor.algorithms.interpolations.implementations import FCurveMapping

NAN = float("nan")
INF = float("inf")
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONTEXT = "kalvor.algorithms.interpolations.implementations.FCurveMapping.evaluate"
KEYS = [(0, 0.0), (10, 1.0), (17.5, -0.5), (30, 2.25), (42, 2.0)]
EASINGS = ["SINE", "QUAD", "CUBIC", "QUART", "QUINT", "EXPO", "CIRC", "BACK", "BOUNCE", "ELASTIC"]

# (name, interpolation of each keyframe or None for the host's default, extrapolation)
CURVES = [
    ("bezier", None, "CONSTANT"),
    ("bezier extrapolated", None, "LINEAR"),
    ("linear", "LINEAR", "CONSTANT"),
    ("linear extrapolated", "LINEAR", "LINEAR"),
    ("constant", "CONSTANT", "CONSTANT"),
    ("constant extrapolated", "CONSTANT", "LINEAR"),
    ("mixed", ["CONSTANT", "LINEAR", "BEZIER", "ELASTIC", "BOUNCE"], "LINEAR"),
] + [(easing.lower(), easing, "CONSTANT") for easing in EASINGS]

# xMove, xFactor, yMove, yFactor: [0, 1] onto stretches before, across and beyond the keyframes
MAPPINGS = [
    (0.0, 1.0, 0.0, 1.0),
    (-8.0, 58.0, 0.0, 1.0),
    (50.0, -62.5, 0.25, -3.0),
    (9.0, 2.0, -1.0, 0.5),
]

PARAMETERS = [i / 32 for i in range(33)] + [1 / 3, 2 / 3, 0.1]


@pytest.fixture
def action():
    data = bpy.data.actions.new("kalvor test action")
    yield data
    bpy.data.actions.remove(data)


def real_curve(action, interpolation, extrapolation, keys=KEYS):
    curve = action.fcurves.new("location", index=0)
    modes = interpolation if isinstance(interpolation, list) else [interpolation] * len(keys)
    for (frame, value), mode in zip(keys, modes):
        point = curve.keyframe_points.insert(frame, value)
        if mode is not None:
            point.interpolation = mode
    curve.extrapolation = extrapolation
    curve.update()
    return curve


def expected(curve, mapping, x):
    xMove, xFactor, yMove, yFactor = mapping
    return (curve.evaluate(x * xFactor + xMove) + yMove) * yFactor


def same(a, b):
    return a == b or (math.isnan(a) and math.isnan(b))


@pytest.mark.parametrize("name, interpolation, extrapolation", CURVES, ids=[c[0] for c in CURVES])
@pytest.mark.parametrize("mapping", MAPPINGS, ids=lambda m: "x*{1}+{0} (y+{2})*{3}".format(*m))
def test_the_mapping_gives_the_curves_own_evaluate(action, name, interpolation, extrapolation, mapping):
    curve = real_curve(action, interpolation, extrapolation)
    assert curve.keyframe_points[0].interpolation == (interpolation[0] if isinstance(interpolation, list)
                                                      else interpolation or "BEZIER")
    curves = FCurveMapping(curve, *mapping)
    got = [curves(x) for x in PARAMETERS]
    assert got == [expected(curve, mapping, x) for x in PARAMETERS]


@pytest.mark.parametrize("name, interpolation, extrapolation", CURVES, ids=[c[0] for c in CURVES])
def test_the_native_evaluate_reaches_the_extrapolation_unclamped(action, name, interpolation,
                                                                   extrapolation):
    curve = real_curve(action, interpolation, extrapolation)
    mapping = (0.0, 42.0, 0.0, 1.0)
    curves = FCurveMapping(curve, *mapping)
    xs = [-1.5, -0.25, 0.0, 0.5, 1.0, 1.25, 3.0, 1e6, -1e6, INF, -INF, NAN]
    got = [_kvtest.curveEvaluate(curves, x) for x in xs]
    want = [expected(curve, mapping, x) for x in xs]
    assert all(same(a, b) for a, b in zip(got, want)), list(zip(xs, got, want))
    if name == "linear extrapolated":  # beyond the keys lies the curve's own slope, not a clamp
        assert got[0] == pytest.approx(-1.5 * 42 * 0.1) and got[5] == pytest.approx(2.0 - 0.25 * 42 / 48)


def test_python_calls_clamp_the_parameter_first(action):
    curve = real_curve(action, "LINEAR", "LINEAR")
    curves = FCurveMapping(curve, 0.0, 42.0, 0.0, 1.0)
    assert [curves(x) for x in (-3.0, 7.0)] == [curve.evaluate(0.0), curve.evaluate(42.0)]


@pytest.mark.parametrize("keys, value", [([], 0.0), ([(4, 7.0)], 7.0)])
def test_curves_without_segments(action, keys, value):
    curve = real_curve(action, None, "LINEAR", keys=keys)
    curves = FCurveMapping(curve, -10.0, 30.0, 1.0, 2.0)
    assert [curves(x) for x in (0.0, 0.5, 1.0)] == [(value + 1.0) * 2.0] * 3


def test_the_mapping_reads_the_curve_live(action):
    curve = real_curve(action, "LINEAR", "CONSTANT")
    curves = FCurveMapping(curve, 0.0, 42.0, 0.0, 1.0)
    before = curves(0.5)
    curve.keyframe_points.insert(21, 10.0).interpolation = "LINEAR"
    assert curves(0.5) == curve.evaluate(21.0) == 10.0 != before
    curve.keyframe_points[0].co.y = -4.0
    assert curves(0.0) == -4.0


def test_only_the_hosts_fcurve_is_taken(action):
    assert lib.FCurve is bpy.types.FCurve
    with pytest.raises(TypeError, match="^Expected FCurve$"):
        FCurveMapping(action, 0, 1, 0, 1)
    with pytest.raises(TypeError, match="^Expected FCurve$"):
        FCurveMapping(action.fcurves, 0, 1, 0, 1)


def test_a_curve_removed_from_its_action_reports_and_gives_zero(action, unraisable):
    curve = real_curve(action, "LINEAR", "CONSTANT")
    curves = FCurveMapping(curve, 0.0, 42.0, 0.0, 1.0)
    action.fcurves.remove(curve)
    with unraisable() as reports:
        assert curves(0.5) == 0.0
    assert [(r.exc_type, r.object) for r in reports] == [(ReferenceError, CONTEXT)]


# --- the stand-in F-curve against the host's ----------------------------------------------------

@pytest.fixture(scope="module")
def stand_in():
    """host/bpy/_fcurve.py loaded on its own: inside the host, bpy is the host's."""
    path = os.path.join(ROOT, "host", "bpy", "_fcurve.py")
    spec = importlib.util.spec_from_file_location("kalvor_stand_in_fcurve", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def both(action, stand_in, keys, interpolation):
    real = real_curve(action, interpolation, "CONSTANT", keys=keys)
    mine = stand_in.FCurve()
    for frame, value in keys:
        mine.keyframe_points.insert(frame, value).interpolation = interpolation
    return real, mine


NEAR_KEYS = [k + d for k in (0, 10, 17.5, 30, 42) for d in (-2e-4, -1.0001e-4, -9.99e-5, -1e-6, 0,
                                                              1e-6, 9.99e-5, 1.0001e-4, 2e-4)]
FRAMES = ([-5, -1e-3, 0.3, 1 / 3, 2.5, 9.99, 13.37, 17.5000001, 25, 41.9, 50, 1e300, -1e300, INF, -INF,
           NAN, True, 12] + NEAR_KEYS)


@pytest.mark.parametrize("interpolation", ["LINEAR", "CONSTANT"])
def test_the_stand_in_evaluates_as_the_host(action, stand_in, interpolation):
    real, mine = both(action, stand_in, KEYS, interpolation)
    got = [(frame, mine.evaluate(frame)) for frame in FRAMES]
    assert all(same(value, real.evaluate(frame)) for frame, value in got), \
        [(frame, value, real.evaluate(frame)) for frame, value in got if not same(value, real.evaluate(frame))]


def test_the_stand_in_answers_near_keys_as_the_host_for_any_interpolation(action, stand_in):
    real, mine = both(action, stand_in, KEYS, "BEZIER")
    for frame in NEAR_KEYS + [-5, 50]:
        try:
            value = mine.evaluate(frame)
        except NotImplementedError:
            continue  # the stand-in leaves Bezier segments to the host
        assert value == real.evaluate(frame), frame


@pytest.mark.parametrize("keys", [
    [(0, 1.0), (0.005, 2.0)],
    [(10, 1.0), (9.991, 2.0), (10.0099, 3.0), (10.0101, 4.0)],
    [(0, 1e300), (5, -1e300), (7, INF), (1e300, 2.0), (-INF, 3.0)],
    [(1, 16777217), (2, 0.1), (3, NAN)],
])
def test_the_stand_in_inserts_as_the_host(action, stand_in, keys):
    real, mine = both(action, stand_in, keys, "LINEAR")
    points = [[tuple(point.co) for point in curve.keyframe_points] for curve in (real, mine)]
    assert len(points[0]) == len(points[1])
    assert all(same(a, b) for p, q in zip(*points) for a, b in zip(p, q)), points


def test_the_stand_in_takes_the_hosts_interpolations_and_refuses_others_alike(action, stand_in):
    real, mine = both(action, stand_in, [(0, 1.0)], "LINEAR")
    for mode in bpy.types.Keyframe.bl_rna.properties["interpolation"].enum_items.keys():
        mine.keyframe_points[0].interpolation = mode
        assert mine.keyframe_points[0].interpolation == mode
    messages = []
    for curve in (real, mine):
        with pytest.raises(TypeError) as caught:
            curve.keyframe_points[0].interpolation = "SMOOTH"
        messages.append(str(caught.value))
    assert messages[0] == messages[1]
