"""Projection onto a spline, the extended projection along open ends, and trimmed copies."""

import pytest

import _kvtest
from kalvor.data_structures.splines.linear_spline import LinearSpline
from kalvor.data_structures.splines.spline_core import Spline
from splinetools import NAN, approx_tuples, points, tuples

CORNER = ((0, 0, 0), (1, 0, 0), (1, 1, 0))
SEGMENT = ((0, 0, 0), (1, 0, 0))


def spline(values=CORNER, cyclic=False):
    return LinearSpline(points(*values), cyclic)


class TestProject:
    @pytest.mark.parametrize("point, parameter", [
        ((0.5, -1, 0), 0.25), ((2, 0.5, 0), 0.75), ((2, -1, 0), 0.5), ((-1, 0, 0), 0.0),
        ((1, 2, 0), 1.0), ((0.5, 0.5, 0), 0.25), ((100000, 0, 0), 0.5),
    ])
    def test_open(self, point, parameter):
        assert spline().project(point) == parameter
        assert _kvtest.splineProjectLowLevel(spline(), point) == parameter

    def test_the_closing_segment_counts_like_every_other(self):
        assert spline(cyclic=True).project((0.2, 0.5, 0)) == pytest.approx(0.8833333849906921, abs=1e-6)

    def test_the_projected_parameter_evaluates_to_the_nearest_point(self):
        s = spline()
        t = s.project((1.3, 0.4, 0))
        assert tuple(s.evaluate(t)) == pytest.approx((1, 0.4, 0), abs=1e-6)

    @pytest.mark.parametrize("values, cyclic", [((), False), (((1, 1, 1),), False), (((1, 1, 1),), True),
                                                ((), True)])
    def test_the_native_body_is_safe_for_any_count(self, values, cyclic):
        assert _kvtest.splineProjectLowLevel(spline(values, cyclic), (1, 2, 3)) == 0.0

    def test_a_nan_point_never_wins(self):
        assert _kvtest.splineProjectLowLevel(spline(), (NAN, 0, 0)) == 0.0

    def test_point_conversion_errors_propagate(self):
        with pytest.raises(TypeError):
            spline().project("no point")
        with pytest.raises(TypeError):
            spline().projectExtended(3)


class TestProjectExtended:
    @pytest.mark.parametrize("point, position", [
        ((2, 1, 0), (2, 0, 0)), ((-1, 1, 0), (-1, 0, 0)), ((0.5, 1, 0), (0.5, 0, 0)),
        ((1, 1, 0), (1, 0, 0)),  # the foot is the end point itself: not extended
    ])
    def test_open_ends_continue_along_the_end_tangents(self, point, position):
        got = spline(SEGMENT).projectExtended(point)
        assert type(got) is tuple and len(got) == 2
        assert tuple(got[0]) == position and tuple(got[1]) == (1, 0, 0)

    def test_cyclic_splines_are_never_extended(self):
        got = spline(SEGMENT, True).projectExtended((2, 1, 0))
        assert tuples(got) == [(1, 0, 0), (-1, 0, 0)]

    def test_the_end_tangent_of_the_last_segment(self):
        position, tangent = spline().projectExtended((1, 3, 0))
        assert tuple(position) == (1, 3, 0) and tuple(tangent) == (0, 1, 0)

    def test_through_the_table(self):
        assert tuples(_kvtest.splineProjectExtended(spline(SEGMENT), (2, 1, 0))) == [(2, 0, 0), (1, 0, 0)]

    def test_a_project_override_is_not_what_project_extended_uses(self):
        class Odd(LinearSpline):
            def project(self, point):
                return "no number"

        s = Odd(points(*SEGMENT))
        assert tuple(s.projectExtended((0.5, 1, 0))[0]) == (0.5, 0, 0)

    def test_a_kind_whose_projection_is_no_number(self):
        class Odd(Spline):
            def isEvaluable(self):
                return True

        with pytest.raises(NotImplementedError):
            Odd().projectExtended((0, 0, 0))
        with pytest.raises(NotImplementedError):
            Odd().project((0, 0, 0))


class TestTrimmedCopy:
    @pytest.mark.parametrize("cyclic, args, expected", [
        (False, (0.25, 0.75), [(0.5, 0, 0), (1, 0, 0), (1, 0.5, 0)]),
        (False, (0, 1), list(CORNER)),
        (False, (0, 0.5), [(0, 0, 0), (1, 0, 0), (1, 0, 0)]),
        (False, (0.5, 1), [(1, 0, 0), (1, 1, 0)]),
        (False, (0.1, 0.1), [(0.2, 0, 0), (0.2, 0, 0)]),
        (True, (), list(CORNER) + [(0, 0, 0)]),
        (True, (0.9, 1.0), [(0.3, 0.3, 0), (0, 0, 0)]),
        (True, (0.5, 0.9), [(1, 0.5, 0), (1, 1, 0), (0.3, 0.3, 0)]),
    ])
    def test_trimming(self, cyclic, args, expected):
        copy = spline(cyclic=cyclic).getTrimmedCopy(*args)
        assert type(copy) is LinearSpline and copy.cyclic is False
        assert approx_tuples(copy.points, expected)

    def test_the_copy_owns_its_points(self):
        s = spline()
        copy = s.getTrimmedCopy()
        copy.points[0] = (5, 5, 5)
        assert tuples(s.points) == list(CORNER)

    @pytest.mark.parametrize("pair, same", [((0.8, 0.2), (0.2, 0.8)), ((NAN, 0.2), (0.2, 1.0)),
                                            ((0.3, NAN), (0.3, 1.0)), ((NAN, NAN), (1.0, 1.0))])
    @pytest.mark.parametrize("cyclic", [False, True])
    def test_reversed_and_nan_pairs(self, pair, same, cyclic):
        s = spline(cyclic=cyclic)
        assert tuples(s.getTrimmedCopy(*pair).points) == tuples(s.getTrimmedCopy(*same).points)

    @pytest.mark.parametrize("args", [(-0.1, 0.5), (0.5, 1.5), (2, 2)])
    def test_outside_the_range(self, args):
        with pytest.raises(ValueError, match="^start and end have to be between 0 and 1$"):
            spline().getTrimmedCopy(*args)

    def test_keywords_and_native_defaults(self):
        s = spline()
        assert tuples(s.getTrimmedCopy(end=0.5).points) == [(0, 0, 0), (1, 0, 0), (1, 0, 0)]
        assert tuples(_kvtest.splineTrimmedCopy(s).points) == list(CORNER)
        assert tuples(_kvtest.splineTrimmedCopy(s, 0.5).points) == [(1, 0, 0), (1, 1, 0)]
        assert tuples(_kvtest.splineTrimmedCopy(s, 0.25, 0.5).points) == [(0.5, 0, 0), (1, 0, 0), (1, 0, 0)]

    @pytest.mark.parametrize("narrowed", [False, True])
    def test_the_native_body_refuses_what_would_leave_the_points(self, narrowed):
        # found by the hostile pass: a saturated segment index must not overflow the count
        for values, args in ((CORNER, (0.75, 0.25)), (CORNER, (-1.0, 0.5)), ((), (0.0, 1.0)),
                             (CORNER, (float("-inf"), 0.5)), (CORNER, (-1e30, 0.5)),
                             (((1, 1, 1),), (0.0, 1.0))):
            with pytest.raises(Exception):
                _kvtest.splineTrimmedCopyLowLevel(spline(values), *args, narrowed)
        copy = _kvtest.splineTrimmedCopyLowLevel(spline(), 0.25, 0.75, narrowed)
        assert type(copy) is LinearSpline and len(copy.points) == 3


class TestNotEvaluable:
    @pytest.mark.parametrize("call", [
        lambda s: s.project((0, 0, 0)), lambda s: s.projectExtended("not even a point"),
        lambda s: s.getTrimmedCopy(5, 5),
    ])
    def test_one_point(self, call):
        with pytest.raises(Exception, match="^spline is not evaluable$") as caught:
            call(spline(((1, 1, 1),)))
        assert type(caught.value) is Exception

    def test_a_one_point_spline_claimed_evaluable_cannot_be_trimmed(self):
        class Claims(LinearSpline):
            def isEvaluable(self):
                return True

        with pytest.raises(Exception, match="^spline is not evaluable$"):
            Claims(points((1, 1, 1))).getTrimmedCopy()
        assert Claims(points((1, 1, 1))).project((5, 5, 5)) == 0.0
        assert tuples(Claims().projectExtended((5, 5, 5))) == [(0, 0, 0), (0, 0, 0)]
