"""The curve base: the clamping call, construction, the text form and the base evaluate."""

import math

import pytest

import _kvtest
from kalvor.algorithms.interpolations.implementations import BounceIn, Linear, PyInterpolation
from kalvor.data_structures.interpolation_core import InterpolationCore

NAN = float("nan")
INF = float("inf")
CONTEXT = "kalvor.data_structures.interpolation_core.InterpolationCore.evaluate"


class Half:
    def __float__(self):
        return 0.5


@pytest.fixture
def seen():
    """A curve that records the argument its evaluate gets and returns it."""
    arguments = []

    def record(x):
        arguments.append(x)
        return x

    return PyInterpolation(record), arguments


@pytest.mark.parametrize("given, passed", [
    (-0.5, 0.0), (7, 1.0), (True, 1.0), (False, 0.0), (0.25, 0.25), (-INF, 0.0), (INF, 1.0),
    (-0.0, -0.0), (5e-324, 5e-324), (1.0, 1.0), (Half(), 0.5), (2**80, 1.0),
])
def test_the_call_clamps_to_the_unit_range(seen, given, passed):
    curve, arguments = seen
    assert curve(given) == passed
    assert math.copysign(1.0, arguments[0]) == math.copysign(1.0, passed)


def test_the_call_passes_nan_unchanged(seen):
    curve, arguments = seen
    assert math.isnan(curve(NAN)) and math.isnan(arguments[0])


def test_the_call_takes_x_by_keyword():
    assert Linear()(x=0.25) == 0.25


@pytest.mark.parametrize("args, kwargs, error", [
    ((), {}, TypeError), ((0.1, 0.2), {}, TypeError), ((), {"y": 0.1}, TypeError),
    ((0.1,), {"x": 0.2}, TypeError), (("0.5",), {}, TypeError), ((None,), {}, TypeError),
    ((10**400,), {}, OverflowError),
])
def test_bad_calls_raise_and_evaluate_nothing(seen, args, kwargs, error):
    curve, arguments = seen
    with pytest.raises(error):
        curve(*args, **kwargs)
    assert arguments == []


def test_the_base_reports_not_implemented_and_yields_zero(unraisable):
    with unraisable() as reports:
        assert InterpolationCore()(0.5) == 0.0
        assert _kvtest.curveEvaluate(InterpolationCore(), 3.0) == 0.0
    assert [(r.exc_type, r.exc_value.args, r.object) for r in reports] == \
        [(NotImplementedError, (), CONTEXT)] * 2


def test_the_base_ignores_constructor_arguments_and_is_not_clamped():
    curve = InterpolationCore(1, 2, key=3)
    assert _kvtest.curveClamped(curve) == 0


def test_curves_have_no_attributes_of_their_own():
    curve = InterpolationCore()
    for name in ("clamped", "evaluate"):
        assert not hasattr(curve, name)
    with pytest.raises(AttributeError):
        curve.clamped = 1


def test_a_scripting_side_subclass_cannot_replace_evaluate(unraisable):
    class Sub(InterpolationCore):
        def evaluate(self, x):
            return 0.75

    with unraisable() as reports:
        assert Sub()(0.5) == 0.0
    assert len(reports) == 1 and reports[0].exc_type is NotImplementedError


@pytest.mark.parametrize("curve, text", [
    (Linear(), "<Interpolation 'Linear'>"),
    (BounceIn(4, 1.5), "<Interpolation 'BounceIn'>"),
    (InterpolationCore(), "<Interpolation 'InterpolationCore'>"),
])
def test_text_form_quotes_the_class_name(curve, text):
    assert repr(curve) == text


def test_text_form_looks_the_name_up_on_the_object():
    class Renamed(Linear):
        pass

    assert repr(Renamed()) == "<Interpolation 'Renamed'>"

    class Claims(Linear):
        @property
        def __class__(self):
            return type("Claimed", (), {})

    assert repr(Claims()) == "<Interpolation 'Claimed'>"


def test_a_text_form_whose_name_lookup_fails_raises():
    class Broken(Linear):
        @property
        def __class__(self):
            raise KeyError("no class")

    with pytest.raises(KeyError):
        repr(Broken())


@pytest.mark.parametrize("x", [-0.5, 2.0, -INF, INF])
def test_native_callers_get_the_unclamped_value(x):
    assert _kvtest.curveEvaluate(Linear(), x) == x
