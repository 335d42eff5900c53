"""Spline itself: its attributes, the abstract operations and the override rule of its table."""

import gc

import pytest

import _kvtest
from kalvor.data_structures.splines.linear_spline import LinearSpline
from kalvor.data_structures.splines.spline_core import Spline
from splinetools import CORE, points


def test_a_bare_spline_is_open_untyped_and_abstract(unraisable):
    s = Spline(1, 2, key=3)  # its own constructor step takes no arguments and ignores these
    assert s.cyclic is False and s.type is None
    with pytest.raises(NotImplementedError):
        s.copy()
    with pytest.raises(NotImplementedError):
        s.transform([[1, 0, 0, 0]] * 4)
    with unraisable() as reports:
        assert s.isEvaluable() is False
    assert len(reports) == 1
    assert reports[0].exc_type is NotImplementedError
    assert reports[0].object == CORE + ".Spline.isEvaluable"
    s.markChanged()  # no table: nothing to drop, nothing fails


@pytest.mark.parametrize("value, expected", [(2, True), ([], False), ("x", True), (None, False),
                                             (0.0, False)])
def test_cyclic_stores_the_truth_of_any_value(value, expected):
    s = LinearSpline()
    s.cyclic = value
    assert s.cyclic is expected


def test_cyclic_cannot_be_deleted_and_type_cannot_be_assigned():
    s = LinearSpline(cyclic=True)
    with pytest.raises(NotImplementedError):
        del s.cyclic
    with pytest.raises(AttributeError):
        s.type = "BEZIER"
    assert s.cyclic is True and s.type == "POLY"


def test_a_failing_truth_test_leaves_cyclic_unchanged():
    class Refuses:
        def __bool__(self):
            raise ZeroDivisionError

    s = LinearSpline(cyclic=True)
    with pytest.raises(ZeroDivisionError):
        s.cyclic = Refuses()
    assert s.cyclic is True


@pytest.mark.parametrize("method, args", [
    ("copy", (1,)), ("isEvaluable", (1,)), ("markChanged", (1,)), ("transform", ()),
    ("project", ()), ("projectExtended", (1, 2)), ("ensureUniformConverter", ()),
    ("toUniformParameter", ()), ("evaluate", ()), ("evaluateTangent", (1, 2)),
    ("getPartialLength", (0.5,)), ("getSamples", ()), ("getLength", (1, 2)),
    ("getTrimmedCopy", (0, 1, 2)),
])
def test_argument_forms_are_checked(method, args):
    with pytest.raises(TypeError):
        getattr(LinearSpline(), method)(*args)


@pytest.mark.parametrize("method", ["evaluate", "evaluateTangent", "evaluateUniform",
                                    "evaluateUniformTangent", "toUniformParameter"])
def test_single_parameters_are_positional_only(method):
    with pytest.raises(TypeError):
        getattr(LinearSpline(points((0, 0, 0), (1, 0, 0))), method)(parameter=0.5)


class TestOverrides:
    """Native calls through the table honour a Python subclass's methods; results come back as
    the slot's native type."""

    def test_copy_must_give_a_spline_or_none(self):
        class Copies(LinearSpline):
            result = None

            def copy(self):
                return self.result

        s = Copies()
        assert _kvtest.splineCopy(s) is None
        other = Spline()
        s.result = other
        with pytest.raises(TypeError, match="Cannot convert .*Spline to .*LinearSpline"):
            _kvtest.splineCopy(s)  # the linear slot wants a LinearSpline
        s.result = 3
        with pytest.raises(TypeError, match="Cannot convert int to " + ".*LinearSpline"):
            _kvtest.linearCopy(s)

    def test_spline_copy_accepts_any_kind(self):
        class Copies(Spline):
            def copy(self):
                return LinearSpline()

        assert type(_kvtest.splineCopy(Copies())) is LinearSpline

    def test_is_evaluable_reports_a_failure_and_yields_false(self, unraisable):
        class Broken(LinearSpline):
            def isEvaluable(self):
                raise KeyError("broken")

        class Untruthful(LinearSpline):
            def isEvaluable(self):
                return Untruthful.Value()

            class Value:
                def __bool__(self):
                    raise ValueError

        for cls, error in ((Broken, KeyError), (Untruthful, ValueError)):
            with unraisable() as reports:
                assert _kvtest.splineIsEvaluable(cls(points((0, 0, 0), (1, 0, 0)))) is False
            assert [r.exc_type for r in reports] == [error]
            assert reports[0].object == "kalvor.data_structures.splines.linear_spline.LinearSpline.isEvaluable"

    @pytest.mark.parametrize("result, expected", [(2.5, 2.5), (3, 3.0), ("x", 0.0), (None, 0.0)])
    def test_get_length_result_is_read_as_a_float(self, unraisable, result, expected):
        class Measured(LinearSpline):
            def getLength(self, resolution=0):
                return result

        with unraisable() as reports:
            assert _kvtest.splineGetLength(Measured()) == expected
        assert len(reports) == (expected == 0.0)

    def test_native_callers_may_leave_the_resolution_out(self):
        seen = []

        class Measured(LinearSpline):
            def getLength(self, resolution):
                seen.append(resolution)
                return 1.0

        _kvtest.splineGetLength(Measured())
        _kvtest.splineGetLength(Measured(), 7)
        assert seen == [0, 7]

    def test_python_methods_run_the_native_body_not_the_override(self):
        class Claims(LinearSpline):
            def isEvaluable(self):
                return True

        s = Claims()
        assert LinearSpline.isEvaluable(s) is False
        assert _kvtest.splineIsEvaluable(s) is True

    def test_instances_without_a_dictionary_skip_the_look_up(self):
        class Slotted(LinearSpline):
            __slots__ = ()

        s = Slotted(points((0, 0, 0), (1, 0, 0)))
        assert _kvtest.splineIsEvaluable(s) is True

    def test_an_attribute_set_on_the_instance_counts(self):
        class Plain(LinearSpline):
            pass

        s = Plain(points((0, 0, 0), (1, 0, 0)))
        s.isEvaluable = lambda: False
        assert _kvtest.splineIsEvaluable(s) is False
        s.isEvaluable = LinearSpline().isEvaluable  # another instance's method is an override too
        assert _kvtest.splineIsEvaluable(s) is False


def test_cycles_through_the_points_are_collected():
    import weakref
    from kalvor.data_structures.lists.core_lists import Vector3DList

    class Points(Vector3DList):
        pass

    class Holder(LinearSpline):
        pass

    pts = Points()
    pts.extend([(0, 0, 0), (1, 0, 0)])
    s = Holder(pts)
    pts.spline = s  # spline -> points -> spline
    s.me = s
    gone = weakref.ref(s)
    del s, pts
    gc.collect()
    assert gone() is None
