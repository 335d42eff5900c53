"""CubicSpline: construction over three shared lists, the segment evaluations in their mixed
precision, copy, transform, appendPoint, and lists resized behind the spline's back."""

import gc

import mathutils
import numpy
import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.cubic_spline import CubicSpline
from kalvor.data_structures.splines.spline_core import Spline
from splinetools import CUBIC, NAN, points, tuples

F = numpy.float32


def cubic(values, left, right, cyclic=False):
    return CubicSpline(points(*values), points(*left), points(*right), cyclic)


def filled(cls, *values):
    """A list of a Vector3DList subclass holding the values, put in without its append."""
    lst = cls(length=len(values))
    for i, v in enumerate(values):
        lst[i] = v
    return lst


def straight():
    """(0,0,0) to (3,0,0) with handles at thirds: a straight line with a linear parameter."""
    return cubic([(0, 0, 0), (3, 0, 0)], [(0, 0, 0), (2, 0, 0)], [(1, 0, 0), (3, 0, 0)])


def bent(cyclic=False):
    return cubic([(0, 0, 0), (2, 0, 0), (2, 2, 1)], [(-1, 0, 0), (1, -1, 0), (3, 1, 1)],
                 [(1, 1, 0), (3, 1, 0), (1, 3, 2)], cyclic)


class Recording(CubicSpline):
    def markChanged(self):
        self.__dict__["calls"] = self.__dict__.get("calls", 0) + 1
        CubicSpline.markChanged(self)


class TestConstruction:
    def test_defaults(self):
        s = CubicSpline()
        assert s.type == "BEZIER" and s.cyclic is False and isinstance(s, Spline)
        for lst in (s.points, s.leftHandles, s.rightHandles):
            assert type(lst) is Vector3DList and len(lst) == 0
        assert len({id(s.points), id(s.leftHandles), id(s.rightHandles)}) == 3
        assert s.isEvaluable() is False and _kvtest.cubicSegmentAmount(s) == -1

    def test_lists_are_shared_not_copied(self):
        p, l, r = points((0, 0, 0)), points((1, 0, 0)), points((2, 0, 0))
        s = CubicSpline(p, l, r)
        assert s.points is p and s.leftHandles is l and s.rightHandles is r

    @pytest.mark.parametrize("args, kwargs, cyclic", [
        ((None, None, None, 1), {}, True), ((), {"cyclic": []}, False), ((None,), {"cyclic": "x"}, True),
        ((), {"rightHandles": None, "leftHandles": None, "points": None}, False),
    ])
    def test_argument_forms(self, args, kwargs, cyclic):
        assert CubicSpline(*args, **kwargs).cyclic is cyclic

    @pytest.mark.parametrize("args, kwargs", [
        ((None, None, None, False, 1), {}), ((), {"point": None}), ((None,), {"points": None}),
    ])
    def test_argument_list_errors(self, args, kwargs):
        with pytest.raises(TypeError):
            CubicSpline(*args, **kwargs)

    @pytest.mark.parametrize("given, named", [
        ({"points": [(0, 0, 0)]}, "points"),
        ({"leftHandles": [(0, 0, 0)]}, "leftHandles"),
        ({"rightHandles": "abc"}, "rightHandles"),
        ({"points": 3, "leftHandles": 4}, "points"),  # checked in order
        ({"leftHandles": Vector3DList, "rightHandles": 1}, "leftHandles"),
        # types are checked before lengths
        ({"points": points((0, 0, 0)), "rightHandles": [1]}, "rightHandles"),
    ])
    def test_lists_of_another_type(self, given, named):
        with pytest.raises(TypeError, match=f"'{named}'.*Vector3DList"):
            CubicSpline(**given)

    @pytest.mark.parametrize("lengths", [(3, 0, 0), (3, 3, 2), (3, 3, 4), (0, 1, 0), (2, 0, 2)])
    def test_lists_of_different_lengths(self, lengths):
        lists = [Vector3DList(length=n) for n in lengths]
        with pytest.raises(ValueError, match="^list lengths have to be equal$"):
            CubicSpline(*lists)

    def test_the_truth_of_cyclic_is_taken_first(self):
        class Refuses:
            def __bool__(self):
                raise ZeroDivisionError

        with pytest.raises(ZeroDivisionError):
            CubicSpline([1], cyclic=Refuses())

    def test_subclasses_of_the_list_are_accepted(self):
        class Points(Vector3DList):
            pass

        p = Points()
        assert CubicSpline(p, Points(), None).points is p

    @pytest.mark.parametrize("name", ["points", "leftHandles", "rightHandles"])
    def test_the_lists_are_read_only(self, name):
        s = CubicSpline()
        with pytest.raises(AttributeError):
            setattr(s, name, Vector3DList())

    def test_skipping_init_still_gives_a_working_empty_spline(self):
        class Skips(CubicSpline):
            def __init__(self):
                pass

        for s in (CubicSpline.__new__(CubicSpline), Skips()):
            assert s.type == "BEZIER" and s.isEvaluable() is False
            s.appendPoint((1, 2, 3), (0, 0, 0), (2, 2, 2))
            assert tuples(s.points) == [(1, 2, 3)]
            assert _kvtest.splineEvaluateLowLevel(s, "evaluate", 0.5) == (0, 0, 0)

    def test_construction_calls_mark_changed_once(self):
        assert Recording().calls == 1

    def test_a_failed_construction_keeps_the_old_lists(self):
        s = straight()
        p = s.points
        with pytest.raises(ValueError):
            s.__init__(points((1, 1, 1)))
        assert s.points is p


def reference_point(p, t):
    """The segment at local parameter t, in the precision native callers reproduce."""
    t = F(t)
    t2 = t * t
    t3 = t2 * t
    mt1 = F(1) - t
    mt2 = mt1 * mt1
    mt3 = mt2 * mt1
    c1 = F(3.0 * float(mt2) * float(t))
    c2 = F(3.0 * float(mt1) * float(t2))
    return tuple(float(F(a) * mt3 + F(b) * c1 + F(c) * c2 + F(d) * t3) for a, b, c, d in zip(*p))


def reference_tangent(p, t):
    t = F(t)
    t2 = t * t
    c0 = F(6.0 * float(t) - 3.0 - 3.0 * float(t2))
    c1 = F(3.0 - 12.0 * float(t) + 9.0 * float(t2))
    c2 = F(6.0 * float(t) - 9.0 * float(t2))
    c3 = F(3) * t2
    return tuple(float(F(a) * c0 + F(b) * c1 + F(c) * c2 + F(d) * c3) for a, b, c, d in zip(*p))


def evaluate(s, t, kind="evaluate"):
    return _kvtest.splineEvaluateLowLevel(s, kind, t)


class TestEvaluation:
    def test_the_straight_segment(self):
        s = straight()
        assert tuple(s.evaluate(0.5)) == (1.5, 0, 0)
        assert tuple(s.evaluateTangent(0.5)) == (3, 0, 0)

    def test_at_the_points_and_their_tangents(self):
        s = bent()
        p, l, r = (tuples(x) for x in (s.points, s.leftHandles, s.rightHandles))
        assert evaluate(s, 0.5) == p[1] and evaluate(s, 1.0) == p[2] and evaluate(s, 0.0) == p[0]
        assert evaluate(s, 0.5, "tangent") == tuple(3 * (a - b) for a, b in zip(r[1], p[1]))
        assert evaluate(s, 1.0, "tangent") == tuple(3 * (a - b) for a, b in zip(p[2], l[2]))

    @pytest.mark.parametrize("t", [0.1, 0.3, 1 / 3, 0.77, 0.999, 0.123456789])
    def test_bit_for_bit_in_mixed_precision(self, t):
        s = cubic([(0.1, -7.3, 1e3), (5.5, 2.25, -0.3)], [(0, 0, 0), (3.3, 1 / 3, 1e-3)],
                  [(1.7, -2.2, 11.1), (0, 0, 0)])
        control = [(0.1, -7.3, 1e3), (1.7, -2.2, 11.1), (3.3, 1 / 3, 1e-3), (5.5, 2.25, -0.3)]
        control = [tuple(float(F(c)) for c in v) for v in control]
        assert evaluate(s, t) == reference_point(control, t)
        assert evaluate(s, t, "tangent") == reference_tangent(control, t)

    def test_the_closing_segment_of_a_cyclic_spline(self):
        s = bent(cyclic=True)
        p, l, r = (tuples(x) for x in (s.points, s.leftHandles, s.rightHandles))
        assert evaluate(s, 1.0) == p[0]
        assert evaluate(s, 5 / 6) == reference_point([p[2], r[2], l[0], p[0]], 0.5)
        assert _kvtest.cubicSegmentAmount(s) == 3

    def test_a_cyclic_two_point_spline_has_two_segments(self):
        s = straight()
        s.cyclic = True
        assert _kvtest.cubicSegmentAmount(s) == 2
        assert evaluate(s, 0.75) == reference_point([(3, 0, 0), (3, 0, 0), (0, 0, 0), (0, 0, 0)], 0.5)

    def test_the_outer_handles_of_an_open_spline_belong_to_no_segment(self):
        s = bent()
        before = tuples(s.getSamples(50)) + tuples(s.getTangentSamples(50))
        s.leftHandles[0] = (100, 100, 100)
        s.rightHandles[2] = (-100, 5, 5)
        assert tuples(s.getSamples(50)) + tuples(s.getTangentSamples(50)) == before

    @pytest.mark.parametrize("cyclic, parameter, t, indices", [
        (False, 0.0, 0.0, (0, 0, 1, 1)),
        (False, 0.75, 0.5, (1, 1, 2, 2)),
        (False, 1.0, 1.0, (1, 1, 2, 2)),
        (False, NAN, 1.0, (1, 1, 2, 2)),
        (False, 5.0, 1.0, (1, 1, 2, 2)),
        (True, 0.5, 0.5, (1, 1, 2, 2)),
        (True, 0.9, 0.6999998092651367, (2, 2, 0, 0)),
        (True, 1.0, 1.0, (2, 2, 0, 0)),
    ])
    def test_segment_data(self, cyclic, parameter, t, indices):
        s = bent(cyclic)
        lists = (s.points, s.rightHandles, s.leftHandles, s.points)
        got_t, control = _kvtest.cubicSegmentData(s, parameter)
        assert got_t == t
        assert list(control) == [tuple(lst[i]) for lst, i in zip(lists, indices)]

    @pytest.mark.parametrize("t", [-1.0, -1e30, float("-inf"), 0.9999999])
    def test_parameters_outside_the_contract_stay_inside_the_lists(self, t):
        for cyclic in (False, True):
            _, control = _kvtest.cubicSegmentData(bent(cyclic), t)
            assert all(c in tuples(bent().points) + tuples(bent().leftHandles) + tuples(bent().rightHandles)
                       for c in control)

    @pytest.mark.parametrize("cyclic, amount", [(False, 2), (True, 3)])
    def test_segment_amount(self, cyclic, amount):
        assert _kvtest.cubicSegmentAmount(bent(cyclic)) == amount


class TestLength:
    def test_sampled_lengths_of_the_straight_segment(self):
        s = straight()
        assert s.getLength() == 0.0 and s.getLength(1) == 0.0 and s.getLength(2) == 3.0

    def test_a_line_with_handles_at_thirds(self):
        s = cubic([(0, 0, 0), (10, 0, 0)], [(0, 0, 0), (20 / 3, 0, 0)], [(10 / 3, 0, 0), (10, 0, 0)])
        assert s.getLength(100) == pytest.approx(10, abs=1e-4)
        assert s.getPartialLength(0.25, 0.75) == pytest.approx(5, abs=1e-4)

    def test_the_cyclic_square_leaves_out_the_closing_chord(self):
        square = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
        s = cubic(square, square, square, cyclic=True)
        assert s.getLength(4) == 3.0


class TestCopy:
    def test_copy_of_a_subclass_is_a_plain_cubic_spline_with_its_own_lists(self):
        s = Recording(bent().points, bent().leftHandles, bent().rightHandles, True)
        for c in (s.copy(), _kvtest.cubicCopy(s), _kvtest.splineCopy(s)):
            assert type(c) is CubicSpline and c.cyclic is True and c.type == "BEZIER"
            for name in ("points", "leftHandles", "rightHandles"):
                assert getattr(c, name) is not getattr(s, name)
                assert tuples(getattr(c, name)) == tuples(getattr(s, name))
            c.points[0] = (9, 9, 9)
            assert tuples(s.points)[0] == (0, 0, 0)

    def test_copy_uses_the_lists_own_copy(self):
        class Points(Vector3DList):
            def copy(self):
                return points((7, 7, 7))

        c = CubicSpline(Points(), Points(), Points()).copy()
        assert tuples(c.points) == tuples(c.leftHandles) == tuples(c.rightHandles) == [(7, 7, 7)]

    def test_a_list_copy_of_another_length_fails_the_constructor(self):
        class Points(Vector3DList):
            def copy(self):
                return Vector3DList()

        with pytest.raises(ValueError, match="list lengths"):
            CubicSpline(points((1, 1, 1)), points((1, 1, 1)), filled(Points, (1, 1, 1))).copy()

    @pytest.mark.parametrize("result, ok", [(None, True), (3, False), ("x", False), (Spline(), False)])
    def test_copy_overrides_must_give_a_cubic_spline_or_none(self, result, ok):
        class Odd(CubicSpline):
            def copy(self):
                return result

        for call in (_kvtest.cubicCopy, _kvtest.splineCopy):
            if ok:
                assert call(Odd()) is result
            else:
                with pytest.raises(TypeError, match="^Cannot convert .* to .*CubicSpline$"):
                    call(Odd())


class TestTransform:
    def test_a_translation_moves_points_and_both_handle_lists(self):
        s = Recording(bent().points, bent().leftHandles, bent().rightHandles)
        before = [tuples(x) for x in (s.points, s.leftHandles, s.rightHandles)]
        assert s.transform(mathutils.Matrix.Translation((1, 2, 3))) is None
        after = [tuples(x) for x in (s.points, s.leftHandles, s.rightHandles)]
        assert after == [[(x + 1, y + 2, z + 3) for x, y, z in lst] for lst in before]
        assert s.calls == 2

    def test_no_matrix_raises_and_transforms_nothing(self):
        s = Recording(bent().points, bent().leftHandles, bent().rightHandles)
        with pytest.raises(TypeError):
            s.transform("no matrix")
        assert tuples(s.points) == tuples(bent().points) and s.calls == 1

    def test_a_failing_list_transform_stops_in_order(self):
        class Refuses(Vector3DList):
            def transform(self, matrix):
                raise RuntimeError("no")

        s = Recording(points((0, 0, 0)), filled(Refuses, (0, 0, 0)), points((0, 0, 0)))
        with pytest.raises(RuntimeError):
            s.transform(mathutils.Matrix.Translation((1, 0, 0)))
        assert tuples(s.points) == [(1, 0, 0)] and tuples(s.rightHandles) == [(0, 0, 0)]
        assert s.calls == 1


class TestAppendPoint:
    def test_appends_to_the_three_lists_and_marks_changed(self):
        s = Recording()
        assert s.appendPoint((0, 0, 0), (1, 0, 0), (2, 0, 0)) is None
        assert s.isEvaluable() is False
        s.appendPoint(rightHandle=(5, 0, 0), point=mathutils.Vector((3, 0, 0)), leftHandle=(4, 0, 0))
        assert s.isEvaluable() is True and s.calls == 3
        assert tuples(s.points) == [(0, 0, 0), (3, 0, 0)]
        assert tuples(s.leftHandles) == [(1, 0, 0), (4, 0, 0)]
        assert tuples(s.rightHandles) == [(2, 0, 0), (5, 0, 0)]

    @pytest.mark.parametrize("args, kwargs", [((1, 2), {}), ((1, 2, 3, 4), {}), ((1, 2), {"right": 3})])
    def test_exactly_three_arguments(self, args, kwargs):
        with pytest.raises(TypeError):
            CubicSpline().appendPoint(*args, **kwargs)

    @pytest.mark.parametrize("bad", [0, 1, 2])
    def test_a_value_no_list_takes_changes_nothing(self, bad):
        s = Recording(points((1, 1, 1)), points((1, 1, 1)), points((1, 1, 1)))
        values = [(0, 0, 0)] * 3
        values[bad] = "bad"
        with pytest.raises(TypeError):
            s.appendPoint(*values)
        assert [len(x) for x in (s.points, s.leftHandles, s.rightHandles)] == [1, 1, 1]
        assert s.calls == 1

    def test_a_failing_append_takes_back_the_appends_before_it(self):
        class Full(Vector3DList):
            def append(self, value):
                raise MemoryError

        s = CubicSpline(points((1, 1, 1)), points((1, 1, 1)), filled(Full, (1, 1, 1)))
        with pytest.raises(MemoryError):
            s.appendPoint((0, 0, 0), (0, 0, 0), (0, 0, 0))
        assert tuples(s.points) == tuples(s.leftHandles) == [(1, 1, 1)]

    def test_the_lists_own_append_is_honoured(self):
        class Lazy(Vector3DList):
            def append(self, value):
                pass

        s = CubicSpline(points((0, 0, 0)), filled(Lazy, (0, 0, 0)), points((0, 0, 0)))
        s.appendPoint((1, 1, 1), (1, 1, 1), (1, 1, 1))
        assert [len(x) for x in (s.points, s.leftHandles, s.rightHandles)] == [2, 1, 2]
        assert s.isEvaluable() is False

    def test_through_the_table_an_override_runs(self):
        class Odd(CubicSpline):
            def appendPoint(self, point, leftHandle, rightHandle):
                return (point, leftHandle, rightHandle)

        assert _kvtest.cubicAppendPoint(Odd(), 1, 2, 3) == (1, 2, 3)
        s = CubicSpline()
        assert _kvtest.cubicAppendPoint(s, (1, 1, 1), (2, 2, 2), (3, 3, 3)) is None
        assert tuples(s.rightHandles) == [(3, 3, 3)]


class TestListsResizedBehindTheSplinesBack:
    """Python can change the returned lists; every native body reads their live lengths."""

    @pytest.mark.parametrize("change", [
        lambda s: s.points.append((9, 9, 9)),
        lambda s: s.leftHandles.clear(),
        lambda s: s.rightHandles.__delitem__(0),
        lambda s: s.points.clear(),
    ])
    def test_refused_by_every_checked_entry_point(self, change):
        s = bent()
        change(s)
        assert s.isEvaluable() is False and _kvtest.splineIsEvaluable(s) is False
        for call in (lambda: s.evaluate(0.5), lambda: s.getSamples(5), lambda: s.ensureUniformConverter(10),
                     lambda: s.evaluateTangent(0.1)):
            with pytest.raises(Exception, match="^spline is not evaluable$"):
                call()
        for kind in ("evaluate", "tangent"):
            assert evaluate(s, 0.5, kind) == (0, 0, 0)
        assert tuples(_kvtest.splineSamplesLowLevel(s, False, 3, 0, 1)) == [(0, 0, 0)] * 3
        assert _kvtest.cubicSegmentData(s, 0.5) == (0.0, ((0, 0, 0),) * 4)

    def test_an_evaluable_claim_over_unequal_lists_still_reads_nothing_outside(self):
        class Claims(CubicSpline):
            def isEvaluable(self):
                self.leftHandles.clear()
                return True

        s = Claims(bent().points, bent().leftHandles, bent().rightHandles)
        assert tuples(s.getSamples(3)) == [(0, 0, 0)] * 3
        assert tuple(s.evaluate(0.3)) == (0, 0, 0)

    def test_one_point_cannot_build_a_uniform_table(self):
        s = cubic([(1, 1, 1)], [(1, 1, 1)], [(1, 1, 1)])
        with pytest.raises(Exception, match="^spline is not evaluable$"):
            s.ensureUniformConverter(10)
        with pytest.raises(Exception, match="ensureUniformConverter"):
            s.evaluateUniform(0.5)


def test_a_failing_is_evaluable_override_is_reported_as_false(unraisable):
    class Broken(CubicSpline):
        def isEvaluable(self):
            raise RuntimeError("no")

    with unraisable() as reports:
        assert _kvtest.splineIsEvaluable(Broken()) is False
    assert [r.exc_type for r in reports] == [RuntimeError]
    assert reports[0].object == CUBIC + ".CubicSpline.isEvaluable"


def test_overrides_that_replace_the_lists_mid_call():
    """Found by the hostile pass: native bodies hold the lists they work on and read the spline's
    lists afresh afterwards."""
    class Moving(CubicSpline):
        def markChanged(self):
            if not self.__dict__.pop("inside", False):
                self.inside = True
                self.__init__(points((1, 2, 3)), points((1, 2, 3)), points((1, 2, 3)))

    s = Moving(bent().points, bent().leftHandles, bent().rightHandles)
    s.appendPoint((5, 5, 5), (5, 5, 5), (5, 5, 5))
    s.transform(mathutils.Matrix.Translation((1, 0, 0)))
    assert tuples(s.points) == [(1, 2, 3)]
    assert s.copy().points is not s.points

    class Points(Vector3DList):
        def append(self, value):
            spline.__init__()
            Vector3DList.append(self, value)

    spline = CubicSpline(Points(), None, None)
    spline.appendPoint((1, 1, 1), (1, 1, 1), (1, 1, 1))
    assert len(spline.points) == 0


def test_the_collector_sees_and_breaks_cycles_through_the_lists():
    class Points(Vector3DList):
        pass

    freed = []

    class Owner(CubicSpline):
        def __del__(self):
            freed.append(True)

    s = Owner(Points(), Points(), Points())
    assert {id(x) for x in gc.get_referents(s)} >= {id(s.points), id(s.leftHandles), id(s.rightHandles)}
    s.rightHandles.owner = s
    del s
    gc.collect()
    assert freed == [True]
