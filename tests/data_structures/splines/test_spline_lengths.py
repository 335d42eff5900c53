"""Sampled lengths of any spline: getPartialLength, and Spline's getLength on top of it."""

import math

import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.linear_spline import LinearSpline
from kalvor.data_structures.splines.spline_core import Spline
from splinetools import CORE, points

CORNER = ((0, 0, 0), (1, 0, 0), (1, 1, 0))


def corner(cyclic=False):
    return LinearSpline(points(*CORNER), cyclic)


@pytest.mark.parametrize("args, expected", [
    ((0, 1, 3), 2.0),
    ((0.25, 0.75, 3), 1.0),
    ((-1, 2, 3), 2.0),
    ((0.5, 0.5), 0.0),
    ((0.8, 0.2, 3), (0.2, 0.8, 3)),
    ((0, 1, 1), 0.0),
    ((0, 1, 0), 0.0),
    ((0, 1, 4), 4 / 3 + math.hypot(1 / 3, 1 / 3)),  # samples missing the corner cut it short
])
def test_partial_length(args, expected):
    s = corner()
    if isinstance(expected, tuple):
        expected = s.getPartialLength(*expected)
    assert s.getPartialLength(*args) == pytest.approx(expected, abs=1e-6)


def test_keyword_forms_and_the_default_resolution():
    s = corner()
    # a hundred samples at k/99 miss the corner
    assert 1.99 < s.getPartialLength(end=1, start=0) < 2.0
    assert s.getPartialLength(0, 1, resolution=3) == 2.0
    assert _kvtest.splinePartialLength(s, 0, 1) == s.getPartialLength(0, 1)


def test_a_cyclic_full_range_leaves_out_the_closing_chord():
    # three samples at 0, 1/3, 2/3: the three corners, two chords
    assert corner(True).getPartialLength(0, 1, 3) == 2.0


def test_a_negative_resolution_is_reported_and_gives_zero(unraisable):
    with unraisable() as reports:
        assert corner().getPartialLength(0, 1, -5) == 0.0
    assert len(reports) == 1 and reports[0].exc_type is ValueError
    assert str(reports[0].exc_value) == "amount has to be greator or equal to 0"
    assert reports[0].object == CORE + ".Spline.getPartialLength"


def test_fewer_than_two_points_give_zero_without_a_report(unraisable):
    with unraisable() as reports:
        assert LinearSpline(points((1, 1, 1))).getPartialLength(0, 1) == 0.0
        assert Spline.getLength(LinearSpline(), 10) == 0.0
    assert reports == []


@pytest.mark.parametrize("args, error", [((0,), TypeError), ((0, 1, 2, 3), TypeError),
                                         ((0, 1, 2**31), OverflowError), (("a", 1), TypeError)])
def test_argument_errors(args, error):
    with pytest.raises(error):
        corner().getPartialLength(*args)


class Sampled(Spline):
    """A kind that only samples: a straight line from (0,0,0) to (10,0,0)."""

    def isEvaluable(self):
        return True

    def getSamples(self, amount, start=0, end=1):
        if amount < 0:
            raise ValueError("amount has to be greator or equal to 0")
        step = (end - start) / (amount - 1) if amount > 1 else 0
        return Vector3DList.fromValues([(10 * (start + k * step), 0, 0) for k in range(amount)])


class TestSampledKinds:
    def test_spline_get_length_goes_through_get_partial_length(self):
        seen = []

        class Measured(Sampled):
            def getPartialLength(self, start, end, resolution=100):
                seen.append((start, end, resolution))
                return 4.0

        assert Measured().getLength(7) == 4.0
        assert seen == [(0.0, 1.0, 7)]

    @pytest.mark.parametrize("resolution, expected", [(0, 0.0), (1, 0.0), (2, 10.0), (100, 10.0)])
    def test_get_length_by_resolution(self, resolution, expected):
        assert Sampled().getLength(resolution) == pytest.approx(expected, abs=1e-5)

    def test_partial_length_of_a_sampled_kind(self):
        assert Sampled().getPartialLength(0.25, 0.75) == pytest.approx(5.0, abs=1e-4)

    @pytest.mark.parametrize("result", [None, [(0, 0, 0), (1, 0, 0)], 5])
    def test_sample_results_that_are_no_vector_lists(self, unraisable, result):
        class Odd(Sampled):
            def getSamples(self, amount, start=0, end=1):
                return result

        with unraisable() as reports:
            assert Odd().getPartialLength(0, 1) == 0.0
        assert [r.exc_type for r in reports] == [TypeError]

    def test_a_failing_is_evaluable_override(self, unraisable):
        class Broken(Sampled):
            def isEvaluable(self):
                raise RuntimeError

        with unraisable() as reports:
            assert Broken().getLength(10) == 0.0
        assert [r.exc_type for r in reports] == [RuntimeError]
