"""LinearSpline: construction over a shared list, native evaluation, exact length, copy,
transform and appendPoint."""

import math

import mathutils
import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.linear_spline import LinearSpline
from kalvor.data_structures.splines.spline_core import Spline
from splinetools import LINEAR, NAN, f32, points, tuples

CORNER = ((0, 0, 0), (1, 0, 0), (1, 1, 0))


def corner(cyclic=False):
    return LinearSpline(points(*CORNER), cyclic)


class TestConstruction:
    def test_defaults(self):
        s = LinearSpline()
        assert s.type == "POLY" and s.cyclic is False
        assert type(s.points) is Vector3DList and len(s.points) == 0
        assert s.isEvaluable() is False and s.getLength() == 0.0
        assert _kvtest.linearSegmentAmount(s) == -1
        assert isinstance(s, Spline)

    def test_points_are_shared_not_copied(self):
        pts = points((0, 0, 0), (1, 0, 0))
        s = LinearSpline(pts)
        assert s.points is pts
        pts.append((1, 2, 0))
        assert s.getLength() == 3.0

    @pytest.mark.parametrize("args, kwargs, cyclic", [
        ((None, 1), {}, True), ((), {"cyclic": []}, False), ((), {"points": None}, False),
        ((None,), {"cyclic": "yes"}, True),
    ])
    def test_argument_forms(self, args, kwargs, cyclic):
        assert LinearSpline(*args, **kwargs).cyclic is cyclic

    @pytest.mark.parametrize("args, kwargs", [
        ((None, False, 1), {}), ((), {"point": None}), ((None,), {"points": None}),
    ])
    def test_argument_list_errors(self, args, kwargs):
        with pytest.raises(TypeError):
            LinearSpline(*args, **kwargs)

    @pytest.mark.parametrize("value", [[(0, 0, 0)], "abc", 3, Vector3DList])
    def test_points_of_another_type(self, value):
        with pytest.raises(TypeError, match="'points'.*Vector3DList"):
            LinearSpline(value)

    def test_a_subclass_of_the_list_is_accepted(self):
        class Points(Vector3DList):
            pass

        pts = Points()
        assert LinearSpline(pts).points is pts

    def test_skipping_init_still_gives_a_working_empty_spline(self):
        for s in (LinearSpline.__new__(LinearSpline), Skips()):
            assert len(s.points) == 0 and s.type == "POLY"
            assert s.isEvaluable() is False and s.getLength() == 0.0
            s.appendPoint((1, 2, 3))
            assert tuples(s.points) == [(1, 2, 3)]
            assert _kvtest.splineEvaluateLowLevel(s, "evaluate", 0.5) == (0, 0, 0)

    def test_construction_calls_mark_changed_once(self):
        s = Recording(points((0, 0, 0)))
        assert s.calls == 1


class Skips(LinearSpline):
    def __init__(self):
        pass


class Recording(LinearSpline):
    def markChanged(self):
        self.__dict__["calls"] = self.__dict__.get("calls", 0) + 1
        LinearSpline.markChanged(self)


def evaluate(s, t, kind="evaluate"):
    return _kvtest.splineEvaluateLowLevel(s, kind, t)


class TestEvaluation:
    @pytest.mark.parametrize("cyclic, t, point, tangent", [
        (False, 0.25, (0.5, 0, 0), (1, 0, 0)),
        (False, 0.5, (1, 0, 0), (0, 1, 0)),
        (False, 1.0, (1, 1, 0), (0, 1, 0)),
        (False, 0.0, (0, 0, 0), (1, 0, 0)),
        (False, 2.0, (1, 1, 0), (0, 1, 0)),
        (False, NAN, (1, 1, 0), (0, 1, 0)),
        (True, 0.5, (1, 0.5, 0), (0, 1, 0)),
        (True, 1.0, (0, 0, 0), (-1, -1, 0)),
        (True, 5 / 6, (0.5, 0.5, 0), (-1, -1, 0)),
    ])
    def test_points_and_tangents(self, cyclic, t, point, tangent):
        s = corner(cyclic)
        assert evaluate(s, t) == pytest.approx(point)
        assert evaluate(s, t, "tangent") == pytest.approx(tangent)

    @pytest.mark.parametrize("values", [(), ((1, 2, 3),)])
    @pytest.mark.parametrize("kind", ["evaluate", "tangent"])
    def test_below_two_points_the_result_is_zero(self, values, kind):
        # an isEvaluable override may claim otherwise, so native callers can get here
        for cyclic in (False, True):
            assert evaluate(LinearSpline(points(*values), cyclic), 0.5, kind) == (0, 0, 0)

    @pytest.mark.parametrize("t", [-1.0, -1e30, float("-inf"), 0.9999999])
    def test_parameters_outside_the_contract_stay_inside_the_points(self, t):
        s = corner()
        for kind in ("evaluate", "tangent"):
            assert all(math.isfinite(c) or math.isnan(c) for c in evaluate(s, t, kind))

    @pytest.mark.parametrize("values, cyclic, amount", [
        ((), False, -1), ((), True, 0), (((0, 0, 0),), False, 0), (((0, 0, 0),), True, 1),
        (CORNER, False, 2), (CORNER, True, 3),
    ])
    def test_segment_amount(self, values, cyclic, amount):
        assert _kvtest.linearSegmentAmount(LinearSpline(points(*values), cyclic)) == amount


class TestLength:
    @pytest.mark.parametrize("values, cyclic, length", [
        (CORNER, False, 2.0),
        (CORNER, True, 2 + f32(math.sqrt(2))),
        (((0, 0, 0), (3, 4, 0)), True, 10.0),
        (((1, 1, 1),), True, 0.0),
        ((), True, 0.0),
    ])
    def test_exact_polyline_length(self, values, cyclic, length):
        s = LinearSpline(points(*values), cyclic)
        assert s.getLength() == length
        assert s.getLength(1000) == length
        assert s.getLength(resolution=-7) == length
        assert _kvtest.splineGetLength(s) == length

    def test_cyclic_corner_in_single_precision(self):
        assert corner(True).getLength() == 3.414213538169861

    @pytest.mark.parametrize("resolution, error", [(2**31, OverflowError), (-2**31 - 1, OverflowError),
                                                   ("3", TypeError), (None, TypeError)])
    def test_resolution_conversion(self, resolution, error):
        with pytest.raises(error):
            corner().getLength(resolution)

    def test_resolution_accepts_floats_by_truncation(self):
        assert corner().getLength(3.9) == 2.0


class TestCopy:
    def test_copy_of_a_cyclic_spline(self):
        s = corner(True)
        c = s.copy()
        assert type(c) is LinearSpline and c.cyclic is True
        assert tuples(c.points) == list(CORNER) and c.points is not s.points
        s.points.append((5, 5, 5))
        c.points[0] = (9, 9, 9)
        assert tuples(s.points)[0] == (0, 0, 0) and len(c.points) == 3

    def test_copy_of_a_subclass_is_a_plain_linear_spline(self):
        assert type(Recording(points(*CORNER)).copy()) is LinearSpline

    def test_copy_uses_the_lists_own_copy(self):
        class Points(Vector3DList):
            def copy(self):
                return points((7, 7, 7))

        pts = Points()
        assert tuples(LinearSpline(pts).copy().points) == [(7, 7, 7)]


class TestChanges:
    def test_transform_moves_every_point_and_marks_changed(self):
        s = Recording(points(*CORNER))
        assert s.transform(mathutils.Matrix.Translation((1, 2, 3))) is None
        assert tuples(s.points) == [(1, 2, 3), (2, 2, 3), (2, 3, 3)]
        assert s.calls == 2

    def test_transform_with_no_matrix_raises_and_leaves_the_points(self):
        s = Recording(points(*CORNER))
        with pytest.raises(TypeError):
            s.transform("no matrix")
        assert tuples(s.points) == list(CORNER) and s.calls == 1

    def test_append_point(self):
        s = Recording()
        assert s.appendPoint((1, 2, 3)) is None
        s.appendPoint(mathutils.Vector((4, 5, 6)))
        assert tuples(s.points) == [(1, 2, 3), (4, 5, 6)] and s.calls == 3

    def test_append_point_that_is_no_vector(self):
        s = Recording(points((1, 2, 3)))
        with pytest.raises(TypeError):
            s.appendPoint("no vector")
        assert tuples(s.points) == [(1, 2, 3)] and s.calls == 1

    def test_append_point_honours_the_lists_append(self):
        class Points(Vector3DList):
            def append(self, value):
                Vector3DList.append(self, value)
                Vector3DList.append(self, value)

        s = LinearSpline(Points())
        s.appendPoint((1, 1, 1))
        assert len(s.points) == 2

    def test_a_list_override_that_replaces_the_splines_points(self):
        """The list being appended to may lose its last other reference mid-call."""
        class Points(Vector3DList):
            def append(self, value):
                spline.__init__(points((9, 9, 9)))
                Vector3DList.append(self, value)

        spline = LinearSpline(Points())
        spline.appendPoint((1, 1, 1))
        assert tuples(spline.points) == [(9, 9, 9)]

    def test_failing_mark_changed_override_is_reported(self, unraisable):
        class Broken(LinearSpline):
            def markChanged(self):
                raise RuntimeError("no")

        with unraisable() as reports:
            s = Broken()
            s.appendPoint((0, 0, 0))
        assert [r.exc_type for r in reports] == [RuntimeError, RuntimeError]
        assert reports[0].object == "kalvor.data_structures.splines.spline_core.Spline.markChanged"
        assert len(s.points) == 1


def test_overrides_that_replace_or_empty_the_points_mid_call():
    """Found by the hostile pass: native bodies read the points afresh after every override."""
    class Moving(LinearSpline):
        def markChanged(self):
            if not self.__dict__.pop("inside", False):
                self.inside = True
                self.__init__(points((1, 2, 3)))

        def isEvaluable(self):
            self.points.clear()
            return True

    s = Moving(points(*CORNER))
    s.appendPoint((5, 5, 5))
    s.transform(mathutils.Matrix.Translation((1, 0, 0)))
    assert tuples(s.points) == [(1, 2, 3)]
    assert _kvtest.splineIsEvaluable(s) is True
    assert evaluate(s, 0.5) == (0, 0, 0) and s.copy().points is not s.points
