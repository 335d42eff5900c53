"""The stand-in F-curve: keyframes in frame order and evaluation of CONSTANT and LINEAR segments.

Values below are the host's own answers (tests/real_host holds the stand-in against the host)."""

import pytest

from bpy.types import FCurve


def curve(*keys, interpolation="LINEAR"):
    fc = FCurve()
    for frame, value in keys:
        fc.keyframe_points.insert(frame, value).interpolation = interpolation
    return fc


def test_no_keyframes_evaluate_to_zero():
    assert FCurve().evaluate(3) == 0.0


@pytest.mark.parametrize("frame, value", [(-100, 1.0), (0, 1.0), (5, 2.0), (7.5, 2.5), (10, 3.0), (1e9, 3.0)])
def test_linear_segments_and_constant_ends(frame, value):
    assert curve((0, 1.0), (5, 2.0), (10, 3.0)).evaluate(frame) == value


def test_constant_segments_hold_the_left_value():
    assert curve((0, 1.0), (10, 3.0), interpolation="CONSTANT").evaluate(9.9) == 1.0


def test_insert_keeps_frame_order_and_replaces_a_frame():
    fc = curve((10, 3.0), (0, 1.0))
    replaced = fc.keyframe_points.insert(10, 5.0)
    assert len(fc.keyframe_points) == 2
    assert [tuple(k.co) for k in fc.keyframe_points] == [(0.0, 1.0), (10.0, 5.0)]
    assert replaced is fc.keyframe_points[1]


def test_bezier_is_the_default_and_not_evaluated():
    fc = FCurve()
    key = fc.keyframe_points.insert(0, 1.0)
    fc.keyframe_points.insert(10, 2.0)
    assert key.interpolation == "BEZIER"
    assert fc.evaluate(0) == 1.0
    with pytest.raises(NotImplementedError):
        fc.evaluate(5)
    with pytest.raises(TypeError, match='enum "SMOOTH" not found in .*ELASTIC'):
        key.interpolation = "SMOOTH"


@pytest.mark.parametrize("mode", ["SINE", "QUAD", "CUBIC", "QUART", "QUINT", "EXPO", "CIRC", "BACK",
                                  "BOUNCE", "ELASTIC"])
def test_the_easing_interpolations_are_taken_and_not_evaluated(mode):
    fc = curve((0, 1.0), (10, 2.0), interpolation=mode)
    assert fc.keyframe_points[0].interpolation == mode
    with pytest.raises(NotImplementedError):
        fc.evaluate(5)


@pytest.mark.parametrize("keys, frame, value", [
    # a segment in single precision: in double it would be 0.3698051...
    (((-26.203536987304688, -2.6008965969085693), (-9.872102737426758, 2.0784008502960205)),
     -15.835351888685912, 0.36980533599853516),
    (((0, 0.0), (1, 1.0)), 1 / 3, 0.3333333432674408),  # the frame is single precision too
    (((0, 1.0), (10, 3.0)), 9.9999, 2.9999799728393555),
    (((0, 1.0), (10, 3.0)), 9.99991, 3.0),     # within 1e-4 of a keyframe: its value
    (((0, 1.0), (10, 3.0)), 1e-4, 1.0),
    (((0, 1.0), (10, 3.0)), 1.0001e-4, 1.0000200271606445),
    (((0, 1.0), (10, 3.0)), float("nan"), 1.0),
    (((0, 1.0), (10, 3.0)), float("inf"), 3.0),
])
def test_linear_evaluation_as_the_host_computes_it(keys, frame, value):
    assert curve(*keys).evaluate(frame) == value


def test_a_constant_segment_takes_the_next_value_within_1e_4_of_it():
    fc = curve((0, 1.0), (10, 3.0), interpolation="CONSTANT")
    assert [fc.evaluate(frame) for frame in (9.9999, 9.99991, 10)] == [1.0, 3.0, 3.0]


def test_a_text_frame_is_refused():
    with pytest.raises(TypeError, match='"frame" .* expected a float type, not str'):
        curve((0, 1.0)).evaluate("1")


@pytest.mark.parametrize("keys, stored", [
    (((10, 1.0), (10.0099, 2.0)), [(10.0, 2.0)]),  # within 0.01 of a keyframe: its value is set
    (((10, 1.0), (9.991, 2.0), (10.0101, 3.0)), [(10.0, 2.0), (10.010100364685059, 3.0)]),
    (((0, 1e300), (1e300, -float("inf"))), [(0.0, 3.4028234663852886e38), (3.4028234663852886e38,
                                                                          -3.4028234663852886e38)]),
    (((0, 16777217),), [(0.0, 16777216.0)]),
])
def test_insert_merges_near_frames_and_stores_finite_single_precision(keys, stored):
    assert [tuple(k.co) for k in curve(*keys).keyframe_points] == stored
