"""CubicSpline projection (exact search through the module's Polynomial) and trimmed copies (de
Casteljau splits in their mixed precision)."""

import math

import numpy
import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines import cubic_spline
from kalvor.data_structures.splines.cubic_spline import CubicSpline
from splinetools import NAN, approx_tuples, points, tuples

F = numpy.float32


def cubic(values, left, right, cyclic=False):
    return CubicSpline(points(*values), points(*left), points(*right), cyclic)


def straight():
    return cubic([(0, 0, 0), (3, 0, 0)], [(0, 0, 0), (2, 0, 0)], [(1, 0, 0), (3, 0, 0)])


def straight3(cyclic=False):
    return cubic([(0, 0, 0), (3, 0, 0), (6, 0, 0)], [(-1, 0, 0), (2, 0, 0), (5, 0, 0)],
                 [(1, 0, 0), (4, 0, 0), (7, 0, 0)], cyclic)


def bent(cyclic=False):
    return cubic([(0, 0, 0), (2, 0, 0), (2, 2, 1), (0, 3, 0)], [(-1, 0, 0), (1, -1, 0), (3, 1, 1), (1, 3, 0)],
                 [(1, 1, 0), (3, 1, 0), (1, 3, 2), (-1, 3, 0)], cyclic)


def lists(s):
    return [tuples(x) for x in (s.points, s.leftHandles, s.rightHandles)]


@pytest.fixture
def polynomial(monkeypatch):
    """Replaces the module's Polynomial by one that records its calls and answers `roots`."""
    calls = []

    def install(roots=None, error=None):
        class Recorder:
            def __init__(self, coeffs, domain, window):
                calls.append((list(coeffs), domain, window))
                if error is not None:
                    raise error
                self.real = numpy.polynomial.Polynomial(coeffs, domain, window)

            def roots(self):
                return self.real.roots() if roots is None else roots

        monkeypatch.setattr(cubic_spline, "Polynomial", Recorder)
        return calls

    return install


class TestProject:
    @pytest.mark.parametrize("point, parameter", [((1.5, 2, 0), 0.5), ((5, 0, 0), 1.0), ((-1, 0, 0), 0.0),
                                                  ((0.75, -1, 3), 0.25)])
    def test_the_straight_segment(self, point, parameter):
        assert straight().project(point) == parameter
        assert _kvtest.splineProjectLowLevel(straight(), point) == parameter

    @pytest.mark.parametrize("point, parameter", [((7, 0, 0), 1.0), ((3, 1, 0), 0.5), ((4.5, -2, 0), 0.75),
                                                  ((-9, 0, 0), 0.0)])
    def test_three_points_in_a_line(self, point, parameter):
        assert straight3().project(point) == parameter

    def test_the_coefficients_and_the_polynomials_window(self, polynomial):
        calls = polynomial()
        assert straight().project((1.5, 2, 0)) == 0.5
        assert calls == [([-4.5, 9.0, 0.0, 0.0, 0.0, 0.0], [0.0, 1.0], [0.0, 1.0])]

    def test_no_candidates_give_the_integer_zero(self):
        same = [(1, 1, 1)] * 2
        for s in (cubic(same, same, same), cubic(same * 2, same * 2, same * 2, cyclic=True)):
            r = s.project((0, 0, 0))
            assert r == 0 and type(r) is int

    @pytest.mark.parametrize("values, cyclic", [([], False), ([(1, 1, 1)], False), ([], True)])
    def test_no_segments_give_zero_without_numpy(self, values, cyclic, polynomial):
        calls = polynomial(error=RuntimeError("numpy was touched"))
        r = _kvtest.splineProjectLowLevel(cubic(values, values, values, cyclic), (1, 2, 3))
        assert r == 0 and type(r) is int and calls == []

    def test_a_single_cyclic_point_reaches_evaluate_and_is_refused(self):
        with pytest.raises(Exception, match="^spline is not evaluable$"):
            _kvtest.splineProjectLowLevel(cubic([(1, 1, 1)], [(0, 0, 0)], [(2, 2, 2)], True), (0, 0, 0))

    @pytest.mark.parametrize("roots, parameter", [
        ([complex(0.4, 1.0), complex(0.4, -1.0)], 0.4),  # complex roots count by their real part
        ([complex(-3, 0)], 0.0), ([5.0], 1.0), ([], 0),
    ])
    def test_every_root_counts_by_its_clamped_real_part(self, roots, parameter, polynomial):
        polynomial(roots=roots)
        r = straight().project((1.5, 2, 0))
        assert r == parameter and type(r) is type(parameter)

    def test_candidates_of_several_segments_as_spline_parameters(self, polynomial):
        polynomial(roots=[0.5])
        # segment i contributes (i + 0.5) / 3; the closing segment's middle is (3, 0, 0)
        assert straight3(cyclic=True).project((3, 1, 0)) == 2.5 / 3

    def test_the_closing_segment_is_searched(self):
        r = bent(cyclic=True).project((-1, 1.5, 0))
        assert 3 / 4 < r < 1

    def test_a_point_on_a_segment_boundary(self):
        assert straight3().project((3, 5, 0)) == 0.5

    def test_bent_spline_against_dense_sampling(self):
        s = bent()
        target = (1.7, 1.9, 0.4)
        r = s.project(target)
        samples = numpy.array(tuples(s.getSamples(20001)))
        best = numpy.argmin(((samples - target) ** 2).sum(axis=1)) / 20000
        assert r == pytest.approx(best, abs=1e-3)

    def test_distances_come_from_an_evaluate_override(self, polynomial):
        import mathutils

        polynomial(roots=[0.0, 0.5, 1.0])

        class Odd(CubicSpline):
            def evaluate(self, parameter):
                return mathutils.Vector((1.5, 2, 0)) if parameter == 1.0 else mathutils.Vector((99, 0, 0))

        s = Odd(straight().points, straight().leftHandles, straight().rightHandles)
        assert s.project((1.5, 2, 0)) == 1.0

    @pytest.mark.parametrize("failure", ["polynomial", "evaluate", "indexing", "no vector"])
    def test_any_failure_ends_the_search_with_its_exception(self, failure, polynomial):
        class Indexing(Vector3DList):
            def __getitem__(self, index):
                raise LookupError("no")

        class Odd(CubicSpline):
            def evaluate(self, parameter):
                if failure == "evaluate":
                    raise LookupError("no")
                return "no vector"

        if failure == "polynomial":
            polynomial(error=LookupError("no"))
        s = straight()
        if failure == "indexing":
            handles = Indexing(length=2)
            handles[0], handles[1] = (0, 0, 0), (2, 0, 0)
            s = CubicSpline(s.points, handles, s.rightHandles)
        elif failure in ("evaluate", "no vector"):
            s = Odd(s.points, s.leftHandles, s.rightHandles)
        # the host's vector arithmetic refuses other operands with AttributeError
        with pytest.raises((TypeError, AttributeError) if failure == "no vector" else LookupError):
            s.project((1, 1, 1))
        assert lists(s)[0] == [(0, 0, 0), (3, 0, 0)]

    def test_an_evaluate_override_that_empties_the_lists_mid_search(self, polynomial):
        """From the hostile pass: the search holds the lists it indexes and ends with the
        evaluation's refusal."""
        polynomial(roots=[0.0, 0.5, 1.0])

        class Emptying(CubicSpline):
            def evaluate(self, parameter):
                self.points.clear()
                self.__init__()
                return CubicSpline.evaluate(self, parameter)

        s = Emptying(straight().points, straight().leftHandles, straight().rightHandles)
        with pytest.raises(Exception, match="^spline is not evaluable$"):
            s.project((1, 1, 1))

    def test_project_extended_continues_along_the_end_tangents(self):
        position, tangent = straight().projectExtended((5, 1, 0))
        assert tuple(position) == (5, 0, 0) and tuple(tangent) == (3, 0, 0)


def reference_right(t, p):
    """calcRightTrimmedSegment in the precision native callers reproduce."""
    t = F(t)
    t2, s = t * t, t - F(1)
    t3, s2, s3 = t * t2, s * s, F(math.pow(float(s), 3))
    sd = float(t) - 1.0
    w2, w3a, w3b = float(t + t) * sd, float(t2) * 3.0 * sd, float(t) * 3.0 * float(s2)
    out = []
    for a, b, c, d in zip(*[[F(x) for x in v] for v in p]):
        out.append((float(a), float(F(float(b * t) - float(a) * sd)),
                    float(F(float(c * t2) - float(b) * w2 + float(a * s2))),
                    float(F(float(d * t3) - float(c) * w3a + float(b) * w3b - float(a * s3)))))
    return list(zip(*out))


SEGMENT = [(0.1, -7.3, 1e3), (1.7, -2.2, 11.1), (3.3, 1 / 3, 1e-3), (5.5, 2.25, -0.3)]


class TestSegmentSplits:
    @pytest.mark.parametrize("t", [0.0, 0.1, 1 / 3, 0.5, 0.77, 0.999, 1.0, 0.123456789])
    def test_bit_for_bit(self, t):
        assert list(_kvtest.trimmedSegment(True, t, tuple(SEGMENT))) == reference_right(t, SEGMENT)
        u = float(F(1) - F(t))
        assert list(_kvtest.trimmedSegment(False, t, tuple(SEGMENT))) == reference_right(u, SEGMENT[::-1])[::-1]

    @pytest.mark.parametrize("t", [0.25, 0.6])
    def test_the_kept_parts_lie_on_the_curve(self, t):
        s = cubic([SEGMENT[0], SEGMENT[3]], [(0, 0, 0), SEGMENT[2]], [SEGMENT[1], (0, 0, 0)])
        right = _kvtest.trimmedSegment(True, t, tuple(SEGMENT))
        left = _kvtest.trimmedSegment(False, t, tuple(SEGMENT))
        point = tuple(s.evaluate(t))
        assert right[3] == pytest.approx(point, rel=1e-5, abs=1e-4)
        assert left[0] == pytest.approx(point, rel=1e-5, abs=1e-4)
        assert right[0] == SEGMENT[0] or right[0] == pytest.approx(SEGMENT[0])
        part = cubic([right[0], right[3]], [(0, 0, 0), right[2]], [right[1], (0, 0, 0)])
        assert tuple(part.evaluate(0.5)) == pytest.approx(tuple(s.evaluate(t / 2)), rel=1e-5, abs=1e-4)


class TestTrimmedCopy:
    def test_the_middle_of_the_straight_segment(self):
        copy = straight().getTrimmedCopy(0.25, 0.75)
        assert type(copy) is CubicSpline and copy.cyclic is False
        assert approx_tuples(copy.points, [(0.75, 0, 0), (2.25, 0, 0)])
        assert approx_tuples(copy.rightHandles, [(1.25, 0, 0), (2.25, 0, 0)])
        assert approx_tuples(copy.leftHandles, [(0.75, 0, 0), (1.75, 0, 0)])

    def test_the_whole_open_spline(self):
        s = bent()
        p, l, r = lists(s)
        cp, cl, cr = lists(s.getTrimmedCopy(0, 1))
        assert cp == p and cl[1:] == l[1:] and cr[:-1] == r[:-1]
        assert cl[0] == p[0] and cr[-1] == p[-1]

    def test_the_whole_cyclic_spline_is_opened(self):
        s = bent(cyclic=True)
        p, l, r = lists(s)
        copy = s.getTrimmedCopy(0, 1)
        cp, cl, cr = lists(copy)
        assert copy.cyclic is False
        assert cp == p + [p[0]] and cl[1:] == l[1:] + [l[0]] and cr[:-1] == r
        assert cl[0] == p[0] and cr[-1] == p[0]

    def test_nothing_at_the_start(self):
        s = bent()
        assert lists(s.getTrimmedCopy(0, 0)) == [[(0, 0, 0)] * 2] * 3

    def test_one_parameter_inside_a_segment(self):
        s = bent()
        point = tuple(s.evaluate(0.5))
        for lst in lists(s.getTrimmedCopy(0.5, 0.5)):
            assert len(lst) == 2 and all(v == pytest.approx(point, abs=1e-5) for v in lst)

    def test_an_end_this_near_the_segment_start_gives_the_start_point(self):
        s = straight()
        assert lists(s.getTrimmedCopy(0.00001, 0.00003)) == [[(0, 0, 0)] * 2] * 3

    def test_across_one_inner_point(self):
        s = bent()
        p, l, r = lists(s)
        first = _kvtest.trimmedSegment(False, 0.5, (p[0], r[0], l[1], p[1]))
        second = _kvtest.trimmedSegment(True, 0.5, (p[1], r[1], l[2], p[2]))
        cp, cl, cr = lists(s.getTrimmedCopy(1 / 6, 0.5))
        assert cp == [first[0], p[1], second[3]]
        assert cl == [first[0], first[2], second[2]]
        assert cr == [first[1], second[1], second[3]]

    def test_an_end_on_an_inner_point(self):
        s = bent()
        p = lists(s)[0]
        copy = cubic(p[:3], lists(s)[1][:3], lists(s)[2][:3]).getTrimmedCopy(0, 0.5)
        cp, cl, cr = lists(copy)
        assert len(cp) == 3 and cp[2] == cp[1] == p[1] and cl[2] == cr[1] == cr[2] == p[1]

    def test_the_copy_is_new(self):
        s = bent()
        copy = s.getTrimmedCopy(0.1, 0.9)
        copy.points[0] = (9, 9, 9)
        assert lists(s) == lists(bent())
        with pytest.raises(Exception, match="ensureUniformConverter"):
            copy.evaluateUniform(0.5)

    @pytest.mark.parametrize("pair, same", [((0.8, 0.2), (0.2, 0.8)), ((NAN, 0.2), (0.2, 1.0)),
                                            ((0.3, NAN), (0.3, 1.0))])
    @pytest.mark.parametrize("cyclic", [False, True])
    def test_reversed_and_nan_pairs(self, pair, same, cyclic):
        s = bent(cyclic)
        assert lists(s.getTrimmedCopy(*pair)) == lists(s.getTrimmedCopy(*same))

    @pytest.mark.parametrize("cyclic", [False, True])
    def test_the_python_low_level_method_matches_the_entry_point(self, cyclic):
        s = bent(cyclic)
        for pair in ((0.2, 0.8), (0, 1), (0.5, 0.5), (0.9, 1.0)):
            assert lists(s.getTrimmedCopy_LowLevel(*pair)) == lists(s.getTrimmedCopy(*pair))
        assert lists(s.getTrimmedCopy_LowLevel(end=0.5, start=0.25)) == lists(s.getTrimmedCopy(0.25, 0.5))

    @pytest.mark.parametrize("pair, message", [
        ((0.8, 0.2), "^start has to be smaller or equal to end$"),
        ((-1, 2), "^start and end have to be between 0 and 1$"),
        ((NAN, 0.5), "^start and end have to be between 0 and 1$"),
        ((0.5, NAN), "^start and end have to be between 0 and 1$"),
        ((0, 1.5), "^start and end have to be between 0 and 1$"),
    ])
    def test_the_python_low_level_method_refuses_what_the_body_excludes(self, pair, message):
        with pytest.raises(ValueError, match=message):
            bent().getTrimmedCopy_LowLevel(*pair)

    @staticmethod
    def unequal():
        s = bent()
        s.leftHandles.clear()
        return s

    @pytest.mark.parametrize("make", [lambda: cubic([(1, 1, 1)], [(1, 1, 1)], [(1, 1, 1)]), CubicSpline,
                                      lambda: TestTrimmedCopy.unequal()])
    def test_not_evaluable(self, make):
        s = make()
        for call in (lambda: s.getTrimmedCopy_LowLevel(0, 1), lambda: s.getTrimmedCopy(),
                     lambda: _kvtest.splineTrimmedCopyLowLevel(s, 0, 1, False),
                     lambda: _kvtest.splineTrimmedCopyLowLevel(s, 0, 1, True)):
            with pytest.raises(Exception, match="^spline is not evaluable$") as caught:
                call()
            assert type(caught.value) is Exception

    @pytest.mark.parametrize("args, kwargs, error", [
        ((), {}, TypeError), ((0.5,), {}, TypeError), ((0, 1, 2), {}, TypeError), (("a", 1), {}, TypeError),
        ((0,), {"stop": 1}, TypeError),
    ])
    def test_exactly_two_numbers(self, args, kwargs, error):
        with pytest.raises(error):
            bent().getTrimmedCopy_LowLevel(*args, **kwargs)

    @pytest.mark.parametrize("narrowed", [False, True])
    def test_the_table_entry_refuses_what_would_leave_the_lists(self, narrowed):
        for cyclic in (False, True):
            for pair in ((0.75, 0.25), (-1.0, 0.5), (float("-inf"), 0.5), (-1e30, 0.5), (1.0, 0.1)):
                with pytest.raises(Exception):
                    _kvtest.splineTrimmedCopyLowLevel(bent(cyclic), *pair, narrowed)
            copy = _kvtest.splineTrimmedCopyLowLevel(bent(cyclic), 0.25, 0.75, narrowed)
            assert lists(copy) == lists(bent(cyclic).getTrimmedCopy(0.25, 0.75))

    @pytest.mark.parametrize("result, ok", [(None, True), (3, False), ("x", False)])
    def test_an_override_reached_through_the_table(self, result, ok):
        class Odd(CubicSpline):
            def getTrimmedCopy_LowLevel(self, start, end):
                return result

        s = Odd(bent().points, bent().leftHandles, bent().rightHandles)
        calls = (lambda: s.getTrimmedCopy(0.2, 0.4), lambda: _kvtest.splineTrimmedCopyLowLevel(s, 0.2, 0.4, False),
                 lambda: _kvtest.splineTrimmedCopyLowLevel(s, 0.2, 0.4, True))
        for call in calls:
            if ok:
                assert call() is None
            else:
                with pytest.raises(TypeError, match="^Cannot convert .* to .*CubicSpline$"):
                    call()

    def test_an_override_receives_the_ordered_pair(self):
        seen = []

        class Odd(CubicSpline):
            def getTrimmedCopy_LowLevel(self, start, end):
                seen.append((start, end))
                return CubicSpline.getTrimmedCopy_LowLevel(self, start, end)

        s = Odd(bent().points, bent().leftHandles, bent().rightHandles)
        assert lists(s.getTrimmedCopy(0.75, 0.25)) == lists(bent().getTrimmedCopy(0.25, 0.75))
        assert seen == [(0.25, 0.75)]
