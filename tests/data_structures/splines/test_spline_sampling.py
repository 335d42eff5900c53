"""Evaluation at a parameter and sampling over a range, plain and uniform, from Python and through
the native samplers."""

import numpy
import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.linear_spline import LinearSpline
from kalvor.data_structures.splines.spline_core import Spline
from splinetools import NAN, approx_tuples, f32, points, tuples

CORNER = ((0, 0, 0), (1, 0, 0), (1, 1, 0))
LINE = ((0, 0, 0), (1, 0, 0), (2, 0, 0))
MISSING_TABLE = "cannot evaluate uniform parameters, call spline.ensureUniformConverter() first"


def spline(values, cyclic=False, cls=LinearSpline):
    return cls(points(*values), cyclic)


class TestEvaluate:
    @pytest.mark.parametrize("cyclic, t, point, tangent", [
        (False, 0.25, (0.5, 0, 0), (1, 0, 0)),
        (False, 0.5, (1, 0, 0), (0, 1, 0)),
        (False, 1.0, (1, 1, 0), (0, 1, 0)),
        (True, 0.5, (1, 0.5, 0), (0, 1, 0)),
        (True, 1.0, (0, 0, 0), (-1, -1, 0)),
        (False, NAN, (1, 1, 0), (0, 1, 0)),  # passes the range test, evaluated as the end
        (False, 1.00000001, (1, 1, 0), (0, 1, 0)),  # 1.0 once narrowed
    ])
    def test_points_and_tangents(self, cyclic, t, point, tangent):
        s = spline(CORNER, cyclic)
        assert tuple(s.evaluate(t)) == pytest.approx(point)
        assert tuple(s.evaluateTangent(t)) == pytest.approx(tangent)

    def test_the_range_is_tested_before_evaluability(self):
        s = spline(((0, 0, 0),))
        with pytest.raises(ValueError, match="^parameter has to be between 0 and 1$"):
            s.evaluate(1.5)
        with pytest.raises(ValueError):
            s.evaluateTangent(-0.1)
        with pytest.raises(Exception, match="^spline is not evaluable$") as caught:
            s.evaluate(0.5)
        assert type(caught.value) is Exception

    def test_a_bare_spline_is_not_evaluable(self, unraisable):
        with unraisable():
            with pytest.raises(Exception, match="spline is not evaluable"):
                Spline().evaluate(0.5)

    @pytest.mark.parametrize("value, error", [("a", TypeError), (None, TypeError)])
    def test_parameter_conversion(self, value, error):
        with pytest.raises(error):
            spline(CORNER).evaluate(value)


class TestSamples:
    @pytest.mark.parametrize("cyclic, args, kwargs, expected", [
        (False, (3,), {}, LINE),
        (True, (3,), {}, LINE),  # a whole loop never repeats its first point
        (False, (2, 1, 0), {}, ((2, 0, 0), (0, 0, 0))),
        (False, (1,), {}, ((1, 0, 0),)),
        (False, (1, 0.2, 0.4), {}, ((0.6, 0, 0),)),
        (False, (0,), {}, ()),
        (False, (3.9,), {}, LINE),
        (False, (), {"amount": 3, "end": 0.5}, ((0, 0, 0), (0.5, 0, 0), (1, 0, 0))),
        (True, (4, 0, 0.5), {}, ((0, 0, 0), (0.5, 0, 0), (1, 0, 0), (1.5, 0, 0))),
    ])
    def test_samples(self, cyclic, args, kwargs, expected):
        samples = spline(LINE, cyclic).getSamples(*args, **kwargs)
        assert type(samples) is Vector3DList
        assert approx_tuples(samples, [tuple(map(float, e)) for e in expected])

    def test_tangent_samples(self):
        assert tuples(spline(CORNER).getTangentSamples(3)) == [(1, 0, 0), (0, 1, 0), (0, 1, 0)]

    @pytest.mark.parametrize("values, args, message, error", [
        (((0, 0, 0),), (-1, 2, 0), "^spline is not evaluable$", Exception),
        (LINE, (-1,), "^amount has to be greator or equal to 0$", ValueError),
        (LINE, (-1, 0, 1.5), "^start and end have to be between 0 and 1$", ValueError),
        (LINE, (3, -0.5), "^start and end have to be between 0 and 1$", ValueError),
    ])
    def test_checks_in_order(self, values, args, message, error):
        with pytest.raises(error, match=message) as caught:
            spline(values).getSamples(*args)
        assert type(caught.value) is error

    @pytest.mark.parametrize("amount, start, end, i", [
        (3, 0.1, 0.9, 1),  # 0.49999997, not 0.5
        (5, 0.1, 0.9, 2),
        (7, 0.2, 0.7, 4),
        (4, 0.3, 0.1, 3),
        (11, 0.05, 0.95, 2),
        (11, 0.05, 0.95, 9),
        (6, 0.9, 0.15, 5),
        (9, 0.33, 0.66, 6),
        (10, 0.1, 0.7, 6),
        (10, 0.1, 0.7, 0),
        (2, 0.25, 0.75, 1),
    ])
    def test_sample_parameters_are_single_precision_steps(self, amount, start, end, i):
        # On a unit line the sample is its parameter: step and sum each rounded to single precision.
        single = numpy.float32
        step = (single(end) - single(start)) / single(amount - 1)
        t = min(max(single(start) + single(i) * step, single(0)), single(1))
        sample = spline(((0, 0, 0), (1, 0, 0))).getSamples(amount, start, end)[i]
        assert tuple(sample) == (float(t), 0.0, 0.0)

    def test_accumulated_steps_never_leave_the_range(self):
        samples = spline(LINE).getSamples(1001, 0.1, 0.9)
        assert tuple(samples[0]) == pytest.approx((f32(0.1) * 2, 0, 0))
        assert all(0 <= v[0] <= 2 for v in samples)
        assert tuple(spline(LINE).getSamples(7)[6]) == (2, 0, 0)

    @pytest.mark.parametrize("cyclic", [False, True])
    def test_native_samplers_write_what_get_samples_returns(self, cyclic):
        s = spline(CORNER, cyclic)
        for args in ((5, 0.0, 1.0), (4, 0.75, 0.25), (1, 0.0, 1.0), (0, 0.0, 1.0)):
            expected = tuples(s.getSamples(*args))
            assert tuples(_kvtest.splineSamplesLowLevel(s, False, *args)) == expected
            assert tuples(_kvtest.splineSampleLowLevel(s, "evaluate", *args)) == expected
            assert tuples(_kvtest.splineSample(s, "evaluate", *args)) == expected
        assert tuples(_kvtest.splineSampleLowLevel(s, "tangent", 4, 0.0, 1.0)) == tuples(
            s.getTangentSamples(4))

    def test_the_single_sample_midpoint_is_not_clamped(self):
        # native callers own their range; the one sample lies between them as given
        s = spline(LINE)
        assert tuples(_kvtest.splineSampleLowLevel(s, "evaluate", 1, 0.5, 1.5)) == [(2, 0, 0)]


class TestUniform:
    def uniform(self, cyclic=False):
        s = spline(((0, 0, 0), (3, 0, 0), (4, 0, 0)), cyclic)
        s.ensureUniformConverter(5)
        return s

    def test_uniform_evaluation(self):
        s = self.uniform()
        assert tuple(s.evaluateUniform(0.5)) == pytest.approx((2, 0, 0))
        assert tuple(s.evaluateUniformTangent(0.5)) == pytest.approx((3, 0, 0))
        assert approx_tuples(s.getUniformSamples(5), [(0, 0, 0), (1, 0, 0), (2, 0, 0), (3, 0, 0),
                                                      (4, 0, 0)], 1e-5)
        assert approx_tuples(s.getUniformTangentSamples(2), [(3, 0, 0), (1, 0, 0)])
        native = _kvtest.splineSamplesLowLevel(s, True, 5, 0.0, 1.0)
        assert tuples(native) == tuples(s.getUniformSamples(5))

    @pytest.mark.parametrize("call", [
        lambda s: s.evaluateUniform(0.5), lambda s: s.evaluateUniformTangent(2.0),
        lambda s: s.getUniformSamples(3), lambda s: s.getUniformTangentSamples(-1, 5, 5),
        lambda s: s.toUniformParameter(1.5),
    ])
    def test_missing_table_is_tested_first(self, call):
        for s in (spline(CORNER), spline(((0, 0, 0),)), self.uniform()):
            s.markChanged()
            with pytest.raises(Exception, match="^" + MISSING_TABLE.replace("(", r"\(").replace(")", r"\)") + "$"):
                call(s)

    def test_cyclic_changes_keep_the_table(self):
        s = self.uniform()
        s.cyclic = True
        # the open table still maps 0.5 to 1/3, now a third of the closed loop
        assert tuple(s.evaluateUniform(0.5)) == pytest.approx((3, 0, 0), abs=1e-5)

    def test_changes_drop_the_table(self):
        import mathutils
        for change in (lambda s: s.appendPoint((5, 0, 0)), lambda s: s.markChanged(),
                       lambda s: s.transform(mathutils.Matrix.Translation((1, 0, 0)))):
            s = self.uniform()
            change(s)
            with pytest.raises(Exception, match="ensureUniformConverter"):
                s.evaluateUniform(0.5)

    def test_an_is_evaluable_override_that_drops_the_table(self):
        class Drops(LinearSpline):
            def isEvaluable(self):
                self.markChanged()
                return True

        s = Drops(points(*LINE))
        for call in (lambda: s.getUniformSamples(3), lambda: s.evaluateUniform(0.5),
                     lambda: _kvtest.splineSample(s, "uniform", 3, 0.0, 1.0)):
            s.ensureUniformConverter(4)
            with pytest.raises(Exception, match="ensureUniformConverter"):
                call()


class TestOverrides:
    def test_is_evaluable_override_is_honoured_natively(self):
        class Never(LinearSpline):
            def isEvaluable(self):
                return False

        s = Never(points(*LINE))
        for call in (lambda: s.evaluate(0.5), lambda: s.getSamples(3),
                     lambda: _kvtest.splineSample(s, "evaluate", 3, 0.0, 1.0),
                     lambda: _kvtest.splineEvaluateFunction(s, "tangent", 0.5)):
            with pytest.raises(Exception, match="spline is not evaluable"):
                call()

    def test_an_empty_spline_claimed_evaluable_samples_zeros(self):
        class Claims(LinearSpline):
            def isEvaluable(self):
                return True

        assert tuples(Claims().getSamples(3)) == [(0, 0, 0)] * 3
        assert tuple(Claims().evaluate(0.5)) == (0, 0, 0)

    def test_a_bare_spline_claimed_evaluable_gives_zeros_and_reports(self, unraisable):
        class Claims(Spline):
            def isEvaluable(self):
                return True

        with unraisable() as reports:
            assert tuples(Claims().getSamples(2)) == [(0, 0, 0)] * 2
            assert tuple(Claims().evaluateTangent(0.5)) == (0, 0, 0)
        assert [r.object.rsplit(".", 1)[1] for r in reports] == [
            "evaluate_LowLevel", "evaluate_LowLevel", "evaluateTangent_LowLevel"]

    @pytest.mark.parametrize("result", [None, [(0, 0, 0)], 3])
    def test_sampling_overrides_must_give_vector_lists(self, result):
        class Samples(LinearSpline):
            def getSamples(self, amount, start=0, end=1):
                return result

        with pytest.raises(TypeError, match="Cannot convert .* to .*Vector3DList"):
            _kvtest.splineGetSamples(Samples(points(*LINE)), 3)

    def test_sampling_override_arguments(self):
        seen = []

        class Samples(LinearSpline):
            def getSamples(self, amount, start, end):
                seen.append((amount, start, end))
                return Vector3DList()

        assert len(_kvtest.splineGetSamples(Samples(points(*LINE)), 3)) == 0
        assert seen == [(3, 0.0, 1.0)]
