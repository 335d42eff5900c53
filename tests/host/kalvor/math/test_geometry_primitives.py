"""kalvor.math.geometry through the addresses its binders get."""

import pytest

import _kvtest


def call(name, a, b, c):
    return _kvtest.geometryCall(name, a, b, c)


def test_declarations():
    import kalvor.math.geometry as module

    published = _kvtest.publishedForms(module)
    assert published == {
        "signedDistancePointToPlane_Normalized": ["double (Vector3 *, Vector3 *, Vector3 *)"],
        "findNearestLineParameter": ["float (Vector3 *, Vector3 *, Vector3 *)"],
    }


@pytest.mark.parametrize("point, expected", [
    ((5, 7, 3), 2.0), ((5, 7, -1), -2.0), ((0, 0, 1), 0.0),
])
def test_signed_distance_is_positive_on_the_normal_side(point, expected):
    assert call("signedDistancePointToPlane_Normalized", (1, 1, 1), (0, 0, 1), point) == expected


@pytest.mark.parametrize("start, direction, point, expected", [
    ((0, 0, 0), (2, 0, 0), (1, 5, 0), 0.5),
    ((0, 0, 0), (2, 0, 0), (6, -1, 3), 3.0),
    ((1, 1, 1), (0, 0, 4), (9, 9, -3), -1.0),
    ((1, 1, 1), (0, 0, 0), (9, 9, -3), 0.0),
])
def test_nearest_line_parameter_is_unclamped(start, direction, point, expected):
    assert call("findNearestLineParameter", start, direction, point) == expected
