"""The uniform-parameter table: how LinearSpline measures it, how any spline builds and keeps it,
and how uniform parameters convert through it."""

import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import FloatList, Vector3DList
from kalvor.data_structures.splines.linear_spline import LinearSpline
from kalvor.data_structures.splines.spline_core import Spline
from splinetools import f32, points

SQUARE = ((0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0))


@pytest.mark.parametrize("values, cyclic, amount, expected", [
    (((0, 0, 0), (3, 0, 0), (4, 0, 0)), False, 5, [0, 1 / 6, 1 / 3, 0.5, 1.0]),
    (((0, 0, 0), (1, 0, 0), (1, 0, 0), (2, 0, 0)), False, 5, [0, 1 / 6, 2 / 3, 5 / 6, 1.0]),
    (((0, 0, 0), (0.0004, 0, 0)), False, 4, [0, 0, 0, 0]),
    (SQUARE, False, 1, [0]),
    (SQUARE, False, 0, []),
    (SQUARE, False, -3, []),
    (((1, 2, 3),), False, 3, [0, 0, 0]),
    ((), True, 2, [0, 0]),
])
def test_get_uniform_parameters(values, cyclic, amount, expected):
    got = list(LinearSpline(points(*values), cyclic).getUniformParameters(amount))
    assert got == pytest.approx(expected, abs=1e-7)


@pytest.mark.parametrize("amount", [5, 9])
def test_the_cyclic_square_is_exact(amount):
    got = list(LinearSpline(points(*SQUARE), True).getUniformParameters(amount))
    assert got == [k / (amount - 1) for k in range(amount)]


def test_tables_rise_from_zero_to_one():
    s = LinearSpline(points(*[(i * i % 7, i % 3, i) for i in range(50)]))
    for amount in (2, 3, 17, 1000):
        table = list(s.getUniformParameters(amount))
        assert table[0] == 0 and table == sorted(table) and 1 - 1e-6 <= table[-1] <= 1


@pytest.mark.parametrize("value, error", [("3", TypeError), (2**63, OverflowError)])
def test_amount_conversion(value, error):
    with pytest.raises(error):
        LinearSpline().getUniformParameters(value)


class Recording(LinearSpline):
    def getUniformParameters(self, amount):
        self.__dict__.setdefault("asked", []).append(amount)
        return LinearSpline.getUniformParameters(self, amount)


class TestEnsure:
    def test_the_table_is_built_once_and_never_shrinks(self):
        s = Recording(points(*SQUARE))
        for resolution in (0, 1, 2, 200, 100, 200, 300):
            assert s.ensureUniformConverter(resolution) is None
        assert s.asked == [2, 200, 300]

    def test_ensure_through_the_table(self):
        s = Recording(points(*SQUARE))
        _kvtest.splineEnsureUniformConverter(s, 10)
        _kvtest.splineEnsureUniformConverter(s, 10)
        assert s.asked == [10]

    def test_lookup(self):
        s = LinearSpline(points((0, 0, 0), (3, 0, 0), (4, 0, 0)))
        s.ensureUniformConverter(5)
        assert s.toUniformParameter(0.5) == pytest.approx(1 / 3, abs=1e-7)
        assert s.toUniformParameter(0.6) == pytest.approx(0.4, abs=1e-7)
        assert s.toUniformParameter(1.0) == 1.0 and s.toUniformParameter(0.0) == 0.0
        assert _kvtest.splineToUniformParameterLowLevel(s, 0.5) == s.toUniformParameter(0.5)
        for t in (1.5, -0.1):
            with pytest.raises(ValueError, match="^parameter has to be between 0 and 1$"):
                s.toUniformParameter(t)
        s.markChanged()
        with pytest.raises(Exception, match="ensureUniformConverter"):
            s.toUniformParameter(1.5)

    def test_a_spline_too_short_to_measure_converts_everything_to_zero(self):
        s = LinearSpline(points((0, 0, 0), (0.0001, 0, 0)))
        s.ensureUniformConverter(4)
        assert [s.toUniformParameter(t) for t in (0, 0.5, 1)] == [0, 0, 0]

    def test_other_kinds_measure_an_open_polyline_through_their_samples(self):
        seen = []

        class Sampled(Spline):
            """A kind of its own: a straight line from (0,0,0) to (4,0,0), fast at the start."""
            def isEvaluable(self):
                return True

            def getSamples(self, amount, start=0, end=1):
                seen.append((amount, start, end))
                return Vector3DList.fromValues([(4 * (k / (amount - 1)) ** 0.5, 0, 0)
                                                for k in range(amount)])

        s = Sampled()
        s.cyclic = True  # the sample polyline is open all the same
        s.ensureUniformConverter(5)
        assert seen == [(5, 0.0, 1.0)]
        # the length 1 lies halfway along the first of four sample segments
        assert s.toUniformParameter(0.25) == pytest.approx(0.125, abs=1e-6)

    def test_a_kind_that_is_not_evaluable_cannot_build_a_table(self, unraisable):
        with unraisable():
            with pytest.raises(Exception, match="spline is not evaluable"):
                Spline().ensureUniformConverter(10)

    @pytest.mark.parametrize("result", [None, [0.0, 1.0], Vector3DList()])
    def test_the_table_must_be_a_float_list(self, result):
        class Odd(LinearSpline):
            def getUniformParameters(self, amount):
                return result

        s = Odd(points(*SQUARE))
        with pytest.raises(TypeError, match="Cannot convert .* to .*FloatList"):
            s.ensureUniformConverter(4)
        with pytest.raises(Exception, match="ensureUniformConverter"):
            s.evaluateUniform(0.5)

    def test_a_sample_override_giving_none_keeps_the_previous_table(self):
        class Sampled(Spline):
            result = Vector3DList.fromValues([(0, 0, 0), (1, 0, 0)])

            def isEvaluable(self):
                return True

            def getSamples(self, amount, start=0, end=1):
                return self.result

        s = Sampled()
        s.ensureUniformConverter(3)
        s.result = None
        with pytest.raises(TypeError):
            s.ensureUniformConverter(30)
        assert s.toUniformParameter(0.5) == 0.5

    @pytest.mark.parametrize("table, t, expected", [
        ([], 0.5, 0.0), ([0.5], 0.5, 0.0), ([-3.0, 7.0], 0.1, 0.0), ([-3.0, 7.0], 0.9, 1.0),
        ([0.0, 1.0], 0.25, 0.25),
    ])
    def test_any_float_list_from_an_override_stays_safe(self, table, t, expected):
        class Odd(LinearSpline):
            def getUniformParameters(self, amount):
                return FloatList.fromValues(table)

        s = Odd(points((1, 0, 0), (2, 0, 0)))
        s.ensureUniformConverter(2)
        assert s.toUniformParameter(t) == expected
        assert tuple(s.evaluateUniform(t)) == (1 + expected, 0, 0)

    def test_an_override_table_that_shrinks_later(self):
        table = FloatList.fromValues([0.0, 0.5, 1.0])

        class Odd(LinearSpline):
            def getUniformParameters(self, amount):
                return table

        s = Odd(points((0, 0, 0), (2, 0, 0)))
        s.ensureUniformConverter(3)
        table.clear()
        assert s.toUniformParameter(0.5) == 0.0
        assert tuple(s.evaluateUniform(0.5)) == (0, 0, 0)
        assert len(_kvtest.splineSamplesLowLevel(s, True, 4, 0.0, 1.0)) == 4
