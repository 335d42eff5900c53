"""The stand-in F-curve: keyframes in frame order and evaluation of CONSTANT and LINEAR segments."""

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
    with pytest.raises(TypeError):
        key.interpolation = "SMOOTH"
