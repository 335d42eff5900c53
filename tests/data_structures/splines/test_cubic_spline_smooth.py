"""Smooth handles of a CubicSpline: the per-point rule, the pass over open and cyclic splines, and
the native faces with and without a strength."""

import math

import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.cubic_spline import CubicSpline
from splinetools import NAN, approx_tuples, f32, points, tuples

ROOT_HALF = f32(math.sqrt(0.5))


def spline(values, cyclic=False):
    n = len(values)
    return CubicSpline(points(*values), Vector3DList(length=n), Vector3DList(length=n), cyclic)


def handles(s):
    return tuples(s.leftHandles), tuples(s.rightHandles)


class Recording(CubicSpline):
    def markChanged(self):
        self.__dict__["calls"] = self.__dict__.get("calls", 0) + 1
        CubicSpline.markChanged(self)


class TestControlPoints:
    @pytest.mark.parametrize("point, previous, following, strength, left, right", [
        ((0, 0, 0), (-2, 0, 0), (0, 1, 0), 1.0,
         (-2 * f32(ROOT_HALF), -2 * f32(ROOT_HALF), 0), (ROOT_HALF, ROOT_HALF, 0)),
        ((1, 0, 0), (0, 0, 0), (2, 0, 0), 0.5, (0.5, 0, 0), (1.5, 0, 0)),
        # the distances differ: each handle takes its own side's
        ((0, 0, 0), (-4, 0, 0), (1, 0, 0), 0.25, (-1, 0, 0), (0.25, 0, 0)),
        ((0, 0, 0), (-1, 0, 0), (1, 0, 0), -1.0, (1, 0, 0), (-1, 0, 0)),
        ((0, 0, 0), (-1, 0, 0), (1, 0, 0), 0.0, (0, 0, 0), (0, 0, 0)),
        # a neighbour on the point, or no length at all: both handles on the point
        ((3, 3, 3), (3, 3, 3), (4, 4, 4), 1.0, (3, 3, 3), (3, 3, 3)),
        ((3, 3, 3), (0, 0, 0), (3, 3, 3), 1.0, (3, 3, 3), (3, 3, 3)),
        ((3, 3, 3), (NAN, 0, 0), (4, 4, 4), 1.0, (3, 3, 3), (3, 3, 3)),
        # both neighbours on one side: no direction, the handles fall onto the point
        ((0, 0, 0), (1, 0, 0), (2, 0, 0), 1.0, (0, 0, 0), (0, 0, 0)),
    ])
    def test_rule(self, point, previous, following, strength, left, right):
        got = _kvtest.smoothControlPoints(point, previous, following, strength)
        assert got[0] == pytest.approx(left, abs=1e-6) and got[1] == pytest.approx(right, abs=1e-6)

    def test_the_example_to_the_bit(self):
        left, right = _kvtest.smoothControlPoints((0, 0, 0), (-2, 0, 0), (0, 1, 0), 1.0)
        assert left == (-1.4142135381698608, -1.4142135381698608, 0)
        assert right == (0.7071067690849304, 0.7071067690849304, 0)


class TestSmoothHandles:
    def test_open_three_points(self):
        s = spline([(0, 0, 0), (1, 0, 0), (2, 0, 0)])
        assert s.calculateSmoothHandles(0.5) is None
        assert handles(s) == ([(0, 0, 0), (0.5, 0, 0), (2, 0, 0)], [(0, 0, 0), (1.5, 0, 0), (2, 0, 0)])

    def test_the_bent_middle_point(self):
        s = spline([(-2, 0, 0), (0, 0, 0), (0, 1, 0)])
        s.calculateSmoothHandles(strength=1)
        left, right = handles(s)
        assert approx_tuples([left[1], right[1]], [(-1.4142135, -1.4142135, 0), (0.7071068, 0.7071068, 0)])

    def test_the_default_strength_puts_every_handle_on_its_point(self):
        s = spline([(0, 0, 0), (1, 2, 0), (3, 1, 1), (4, 4, 4)], cyclic=True)
        s.calculateSmoothHandles()
        assert handles(s) == (tuples(s.points), tuples(s.points))

    def test_two_open_points_get_handles_on_themselves(self):
        s = spline([(0, 0, 0), (5, 1, 2)])
        s.calculateSmoothHandles(3)
        assert handles(s) == (tuples(s.points), tuples(s.points))

    def test_cyclic_ends_use_their_wrapped_neighbours(self):
        square = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
        s = spline(square, cyclic=True)
        s.calculateSmoothHandles(1)
        left, right = handles(s)
        for i in (0, 3):
            expected = _kvtest.smoothControlPoints(square[i], square[i - 1], square[(i + 1) % 4], 1.0)
            assert (left[i], right[i]) == expected
        assert right[0] == pytest.approx((ROOT_HALF, -ROOT_HALF, 0), abs=1e-6)

    def test_a_cyclic_two_point_spline_gets_handles_on_its_points(self):
        s = spline([(0, 0, 0), (1, 1, 1)], cyclic=True)
        s.calculateSmoothHandles(1)
        assert handles(s) == (tuples(s.points), tuples(s.points))

    @pytest.mark.parametrize("values", [[], [(1, 2, 3)]])
    def test_below_two_points_nothing_changes(self, values):
        s = Recording(points(*values), points(*[(7, 7, 7)] * len(values)), points(*[(8, 8, 8)] * len(values)))
        for call in (lambda: s.calculateSmoothHandles(1), lambda: _kvtest.cubicSmoothHandles(s),
                     lambda: _kvtest.cubicSmoothHandles(s, 2)):
            assert call() is None
        assert handles(s) == ([(7, 7, 7)] * len(values), [(8, 8, 8)] * len(values))
        assert s.calls == 1

    def test_the_uniform_table_is_dropped_once(self):
        s = Recording(points((0, 0, 0), (1, 0, 0), (2, 1, 0)), Vector3DList(length=3), Vector3DList(length=3))
        s.calculateSmoothHandles()
        s.ensureUniformConverter(10)
        s.evaluateUniform(0.5)
        s.calculateSmoothHandles(0.3)
        assert s.calls == 3
        with pytest.raises(Exception, match="ensureUniformConverter"):
            s.evaluateUniform(0.5)

    @pytest.mark.parametrize("change", [
        lambda s: s.points.append((9, 9, 9)), lambda s: s.leftHandles.clear(),
        lambda s: s.rightHandles.append((0, 0, 0)),
    ])
    def test_unequal_lists_are_refused_and_nothing_written(self, change):
        s = spline([(0, 0, 0), (1, 0, 0), (2, 0, 0)])
        s.leftHandles.fill((5, 5, 5))
        change(s)
        before = handles(s)
        for call in (lambda: s.calculateSmoothHandles(1), lambda: _kvtest.cubicSmoothHandles(s)):
            with pytest.raises(ValueError, match="^list lengths have to be equal$"):
                call()
        assert handles(s) == before

    @pytest.mark.parametrize("args, kwargs, error", [
        ((1, 2), {}, TypeError), ((), {"power": 1}, TypeError), (("x",), {}, TypeError),
        ((None,), {}, TypeError),
    ])
    def test_argument_errors(self, args, kwargs, error):
        with pytest.raises(error):
            spline([(0, 0, 0), (1, 0, 0), (2, 0, 0)]).calculateSmoothHandles(*args, **kwargs)

    def test_native_calls_with_and_without_a_strength(self):
        s = spline([(0, 0, 0), (1, 0, 0), (2, 0, 0)])
        assert _kvtest.cubicSmoothHandles(s, 0.5) is None
        assert tuples(s.leftHandles)[1] == (0.5, 0, 0)
        _kvtest.cubicSmoothHandles(s)
        assert handles(s) == (tuples(s.points), tuples(s.points))

    def test_an_override_receives_the_native_strength(self):
        seen = []

        class Odd(CubicSpline):
            def calculateSmoothHandles(self, strength=7.0):
                seen.append(strength)
                return "done"

        s = Odd()
        assert _kvtest.cubicSmoothHandles(s) == "done"
        assert _kvtest.cubicSmoothHandles(s, 0.25) == "done"
        s.calculateSmoothHandles()
        assert seen == [0.0, 0.25, 7.0]

    def test_an_override_error_reaches_the_native_caller(self):
        class Broken(CubicSpline):
            def calculateSmoothHandles(self, strength=0.0):
                raise KeyError("no")

        with pytest.raises(KeyError):
            _kvtest.cubicSmoothHandles(Broken())

    def test_the_python_method_runs_the_native_body(self):
        class Odd(CubicSpline):
            def calculateSmoothHandles(self, strength=0.0):
                return CubicSpline.calculateSmoothHandles(self, 0.5)

        s = Odd(points((0, 0, 0), (1, 0, 0), (2, 0, 0)), Vector3DList(length=3), Vector3DList(length=3))
        assert _kvtest.cubicSmoothHandles(s) is None
        assert tuples(s.rightHandles)[1] == (1.5, 0, 0)
