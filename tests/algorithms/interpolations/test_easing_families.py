"""Linear, the power classes and the easing families: values, constructors, flags and the bounce tables."""

import math

import pytest

import _kvtest
import kalvor.algorithms.interpolations.implementations as lib
from kalvor.data_structures.interpolation_core import InterpolationCore

NAN = float("nan")
INF = float("inf")
BOUNCE_OUT = "kalvor.algorithms.interpolations.implementations.BounceInterpolationCore.bounceOut"
BASE_EVALUATE = "kalvor.data_structures.interpolation_core.InterpolationCore.evaluate"

FAMILIES = {
    "Exponential": (2.0, 5), "Circular": (), "Elastic": (6, 1.6, 6), "Bounce": (4, 1.5),
    "Back": (1.7,), "Sin": (),
}
CLAMPED = {"Exponential": 1, "Circular": 1, "Elastic": 0, "Bounce": 1, "Back": 0, "Sin": 1}


def variants():
    """(class, arguments) of every In, Out and InOut class and of the power classes, with preset
    arguments."""
    for family, args in FAMILIES.items():
        for variant in ("In", "Out", "InOut"):
            yield getattr(lib, family + variant), args
    for variant in ("In", "Out", "InOut"):
        yield getattr(lib, "Power" + variant), (3,)


ALL = list(variants())
IDS = [cls.__name__ for cls, _ in ALL]


def native(curve, x):
    return _kvtest.curveEvaluate(curve, x)


@pytest.mark.parametrize("curve, x, expected", [
    (lib.Linear(), 0.3, 0.3),
    (lib.PowerOut(2), 0.5, 0.75),
    (lib.PowerInOut(3), 0.25, 0.0625),
    (lib.PowerInOut(2), 0.75, 0.875),
    (lib.ExponentialIn(2.0, 5), 0.5, 0.15022110482233486),
    (lib.ExponentialOut(2.0, 5), 0.5, 0.8497788951776651),
    (lib.ElasticIn(6, 1.6, 6), 0.5, -0.17263349150062202),
    (lib.BackIn(1.7), 0.5, -0.08749999999999997),
    (lib.BackOut(1.7), 0.5, 1.0875),
    (lib.BackIn(1.7), 1.0, 1.0000000000000002),
    (lib.SinIn(), 1.0, 0.9999999999999999),
    (lib.BounceOut(4, 1.5), 0.5, 0.48641304347826086),
    (lib.BounceOut(4, 1.5), 0.25, 0.5166015625),
    (lib.BounceIn(4, 1.5), 0.5, 0.5135869565217391),
])
def test_known_values(curve, x, expected):
    assert curve(x) == expected


@pytest.mark.parametrize("cls, args", ALL, ids=IDS)
def test_ends_and_middle(cls, args):
    curve = cls(*args)
    if cls.__name__.endswith("InOut"):
        assert curve(0.5) == pytest.approx(0.5, abs=1e-12)
    assert curve(0.0) == pytest.approx(0.0, abs=1e-12)
    assert curve(1.0) == pytest.approx(1.0, abs=1e-12)


@pytest.mark.parametrize("family", list(FAMILIES) + ["Power"])
@pytest.mark.parametrize("x", [0.1, 0.3, 0.55, 0.9])
def test_out_mirrors_in_and_inout_joins_halves(family, x):
    args = FAMILIES.get(family, (3,))
    curveIn, curveOut, curveInOut = (getattr(lib, family + v)(*args) for v in ("In", "Out", "InOut"))
    assert curveOut(x) == pytest.approx(1 - curveIn(1 - x), abs=1e-12)
    half = 0.5 * curveIn(2 * x) if x <= 0.5 else 0.5 + 0.5 * curveOut(2 * x - 1)
    assert curveInOut(x) == pytest.approx(half, abs=1e-12)


@pytest.mark.parametrize("x", [-1.0, 1.5, 2.0])
def test_outside_the_range_the_formula_continues(x):
    assert native(lib.PowerIn(2), x) == x * x
    assert native(lib.BackIn(1.7), x) == x * x * (2.7 * x - 1.7)


def test_out_of_range_arithmetic_gives_nan_without_a_report(unraisable):
    with unraisable() as reports:
        assert math.isnan(native(lib.CircularIn(), 2.0))
        assert math.isnan(native(lib.CircularOut(), -1.0))
        assert native(lib.ExponentialIn(2.0, 70), 1e6) == INF
    assert reports == []


@pytest.mark.parametrize("cls, args", ALL + [(lib.Linear, ())], ids=IDS + ["Linear"])
@pytest.mark.parametrize("x", [NAN, INF, -INF, 1e308, -1e308, 5e-324, -0.0])
def test_every_curve_takes_any_double_silently(unraisable, cls, args, x):
    curve = cls(*args)
    with unraisable() as reports:
        assert isinstance(native(curve, x), float)
    assert reports == []


@pytest.mark.parametrize("cls, args", [(c, a) for c, a in ALL if not c.__name__.startswith("Bounce")],
                         ids=[i for i in IDS if not i.startswith("Bounce")])
def test_a_nan_parameter_gives_nan(cls, args):
    assert math.isnan(native(cls(*args), NAN))


# --- classes and flags --------------------------------------------------------------------------

@pytest.mark.parametrize("family", list(FAMILIES))
def test_family_classes_derive_from_their_core(family):
    core = getattr(lib, family + "InterpolationCore")
    assert core.__bases__ == (InterpolationCore,)
    for variant in ("In", "Out", "InOut"):
        assert getattr(lib, family + variant).__bases__ == (core,)


@pytest.mark.parametrize("name", ["Linear", "PowerIn", "PowerOut", "PowerInOut"])
def test_linear_and_powers_derive_from_the_base(name):
    assert getattr(lib, name).__bases__ == (InterpolationCore,)


@pytest.mark.parametrize("family", list(FAMILIES))
def test_clamped_flag_of_each_family(family):
    args = FAMILIES[family]
    for suffix in ("InterpolationCore", "In", "Out", "InOut"):
        assert _kvtest.curveClamped(getattr(lib, family + suffix)(*args)) == CLAMPED[family]


@pytest.mark.parametrize("curve", [lib.Linear(), lib.PowerIn(2), lib.PowerOut(2), lib.PowerInOut(2),
                                   lib.BounceOut(4, 10)])
def test_clamped_for_linear_powers_and_every_bounce_base(curve):
    assert _kvtest.curveClamped(curve) == 1


def test_a_family_core_reports_not_implemented(unraisable):
    core = lib.BounceInterpolationCore(4, 1.5)
    with unraisable() as reports:
        assert core(0.5) == 0.0
    assert [(r.exc_type, r.object) for r in reports] == [(NotImplementedError, BASE_EVALUATE)]
    assert _kvtest.bounceOut(core, 0.5) == lib.BounceOut(4, 1.5)(0.5)


def test_a_scripting_side_subclass_keeps_the_curve():
    class Eased(lib.BackIn):
        def __init__(self, scale, label):
            self.label = label

    with pytest.raises(TypeError):
        Eased(1.7, "x")  # construction takes the class's own parameters

    class Labelled(lib.BackIn):
        pass

    curve = Labelled(scale=1.7)
    curve.label = "x"
    assert curve(0.5) == -0.08749999999999997 and repr(curve) == "<Interpolation 'Labelled'>"


# --- constructors -------------------------------------------------------------------------------

@pytest.mark.parametrize("build, error", [
    (lambda: lib.BackIn(), TypeError),
    (lambda: lib.BackIn(1, 2), TypeError),
    (lambda: lib.BackIn(size=1), TypeError),
    (lambda: lib.BackIn("1.7"), TypeError),
    (lambda: lib.BackIn(None), TypeError),
    (lambda: lib.PowerIn("2"), TypeError),
    (lambda: lib.PowerIn(2**31), OverflowError),
    (lambda: lib.PowerIn(-2**31 - 1), OverflowError),
    (lambda: lib.PowerIn(10**30), OverflowError),
    (lambda: lib.PowerIn(NAN), ValueError),
    (lambda: lib.ExponentialIn(2.0), TypeError),
    (lambda: lib.ExponentialIn(2.0, 0), ZeroDivisionError),
    (lambda: lib.ExponentialOut(2.0, -3), ZeroDivisionError),
    (lambda: lib.ElasticIn(1, 2), TypeError),
    (lambda: lib.BounceOut(2**31, 1.5), OverflowError),
    (lambda: lib.BounceOut(4, "1.5"), TypeError),
])
def test_bad_constructor_arguments_raise(build, error):
    with pytest.raises(error):
        build()


def test_exponential_zero_exponent_message():
    with pytest.raises(ZeroDivisionError, match="^float division$"):
        lib.ExponentialIn(2.0, 0)


def test_keyword_arguments_and_argument_messages_name_the_class():
    assert lib.ElasticIn(bounces=6, base=1.6, exponent=6)(0.5) == lib.ElasticIn(6, 1.6, 6)(0.5)
    with pytest.raises(TypeError, match=r"^BackOut\(\) missing 1 required positional argument: 'scale'$"):
        lib.BackOut()


@pytest.mark.parametrize("build, plain", [
    (lambda: lib.SinIn(5), lib.SinIn),
    (lambda: lib.CircularOut("x"), lib.CircularOut),
    (lambda: lib.Linear(1, 2, k=3), lib.Linear),
    (lambda: lib.SinInterpolationCore(None), lib.SinInterpolationCore),  # reports, gives 0
])
def test_classes_without_parameters_ignore_arguments(unraisable, build, plain):
    def values(curve):
        # float.hex: the native call does not clamp, and NaN outside the range must compare equal
        return [(curve(x).hex(), native(curve, x).hex()) for x in (-0.5, 0.1, 0.45, 0.9, 1.5)]

    given, bare = build(), plain()
    assert type(given) is type(bare)
    assert _kvtest.curveClamped(given) == _kvtest.curveClamped(bare)
    with unraisable():
        assert values(given) == values(bare)


@pytest.mark.parametrize("exponent", [0, -4, 1, 1.9])
def test_power_exponents_below_one_behave_as_one(exponent):
    for cls in (lib.PowerIn, lib.PowerOut, lib.PowerInOut):
        curve, one = cls(exponent), cls(1)
        assert [curve(x) for x in (0.1, 0.4, 0.7)] == [one(x) for x in (0.1, 0.4, 0.7)]
    assert [lib.PowerIn(exponent)(x) for x in (0.1, 0.4, 0.7)] == [0.1, 0.4, 0.7]


def test_integer_parameters_truncate_floats():
    assert lib.PowerIn(2.9)(0.5) == 0.25
    assert lib.PowerIn(True)(0.5) == 0.5


@pytest.mark.parametrize("cls", [lib.ExponentialIn, lib.ExponentialOut, lib.ExponentialInOut])
@pytest.mark.parametrize("given, used", [
    ((1.0, 3), (1.0001, 3)),
    ((-2, 100), (0.0001, 70)),
    ((0.0, 5), (0.0001, 5)),
    ((NAN, 5), (0.0001, 5)),
    ((0.0001, 5), (0.0001, 5)),
    ((2.0, 71), (2.0, 70)),
])
def test_exponential_limits(cls, given, used):
    a, b = cls(*given), cls(*used)
    assert [a(x) for x in (0.2, 0.5, 0.8)] == [b(x) for x in (0.2, 0.5, 0.8)]


def test_elastic_negative_bounces_and_base():
    for x in (0.2, 0.5, 0.8):
        assert lib.ElasticIn(-3, 1.6, 6)(x) == lib.ElasticIn(0, 1.6, 6)(x)
        assert lib.ElasticOut(2, -1.0, 2)(x) == lib.ElasticOut(2, 0.0, 2)(x)
    assert math.isnan(native(lib.ElasticIn(2, 0.0, 1.0), 0.0))
    assert math.isnan(native(lib.ElasticIn(2, NAN, 1.0), 0.0))
    # bounceFactor -pi/2 for no bounces, factor -1 for an even count
    assert lib.ElasticIn(0, 2.0, 1.0)(0.5) == 2.0 ** -0.5 * math.sin(0.5 * -1.5707963267948966) * -1


# --- bounce tables ------------------------------------------------------------------------------

def test_bounce_tables_for_four_bounces():
    widths, heights = _kvtest.bounceTables(lib.BounceOut(4, 1.5))
    assert widths == [16 / 23, 8 / 23, 4 / 23, 2 / 23, 1 / 23]
    assert heights == [1.0, 0.5217391304347826, 0.2608695652173913, 0.13043478260869565,
                       0.06521739130434782]


@pytest.mark.parametrize("bounces", [0, -1, -2**31, 2**31 - 1])
def test_no_bounces_give_one_arc(bounces):
    assert _kvtest.bounceTables(lib.BounceIn(bounces, 1.5)) == ([2.0], [1.0])


def test_bounce_base_is_taken_in_single_precision():
    widths, heights = _kvtest.bounceTables(lib.BounceOut(3, 0.1))
    assert heights[1] == widths[1] * 0.10000000149011612


def test_a_large_bounce_base_dips_below_zero():
    assert min(lib.BounceOut(4, 10)(i / 1000) for i in range(1001)) == pytest.approx(-2.478, abs=1e-3)


def test_beyond_the_last_arc_the_shape_is_one():
    curve = lib.BounceOut(4, 1.5)
    assert native(curve, 1.2) == 1.0 and native(curve, 1e300) == 1.0
    assert math.isnan(native(curve, INF)) and math.isnan(native(curve, NAN))


def test_bounces_1023_have_zero_widths_and_report_each_evaluation(unraisable):
    out, curveIn = lib.BounceOut(1023, 1.5), lib.BounceIn(1023, 1.5)
    assert set(_kvtest.bounceTables(out)[0]) == {0.0}
    with unraisable() as reports:
        assert out(0.5) == 0.0
        assert curveIn(0.5) == 1.0
        assert _kvtest.bounceOut(out, -1.0) == 0.0
    assert [(r.exc_type, str(r.exc_value), r.object) for r in reports] == \
        [(ZeroDivisionError, "float division", BOUNCE_OUT)] * 3


@pytest.mark.parametrize("bounces", [1024, 5000, 2**31 - 2])
def test_past_1023_bounces_widths_are_nan_and_the_table_stays_small(unraisable, bounces):
    curve = lib.BounceOut(bounces, 1.5)
    widths, heights = _kvtest.bounceTables(curve)
    assert len(widths) == len(heights) == min(bounces + 1, 1025)
    assert all(math.isnan(w) for w in widths) and heights[0] == 1.0
    with unraisable() as reports:
        assert math.isnan(curve(0.5)) and math.isnan(lib.BounceInOut(bounces, 1.5)(0.3))
    assert reports == []
