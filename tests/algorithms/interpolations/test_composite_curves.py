"""Mixed, PyInterpolation, CachedInterpolation and FCurveMapping: values, checks, reports, and what
scripting-side code may do to them while they run."""

import gc
import math

import pytest

import _kvtest
import kalvor.algorithms.interpolations.implementations as lib
from bpy.types import FCurve
from kalvor.data_structures.interpolation_core import InterpolationCore
from kalvor.algorithms.interpolations.implementations import (
    BackIn, CachedInterpolation, FCurveMapping, Linear, Mixed, PowerIn, PyInterpolation, SinIn)

NAN = float("nan")
INF = float("inf")
CONTEXT = "kalvor.algorithms.interpolations.implementations.{}.evaluate"


def native(curve, x):
    return _kvtest.curveEvaluate(curve, x)


class Recorder:
    """A callable curve body that records its arguments."""

    def __init__(self, result=lambda x: x):
        self.seen = []
        self.result = result

    def __call__(self, x):
        self.seen.append(x)
        return self.result(x)


class Finalised:
    """Appends to a list when it is released."""

    def __init__(self, log):
        self.log = log

    def __del__(self):
        self.log.append("released")


# --- Mixed --------------------------------------------------------------------------------------

def test_mixed_blends_and_extrapolates():
    assert Mixed(0.25, Linear(), PowerIn(2))(0.5) == 0.4375
    assert Mixed(2, Linear(), PowerIn(2))(0.5) == 0.0
    assert native(Mixed(0.5, Linear(), Linear()), 3.0) == 3.0


@pytest.mark.parametrize("factor, a, b, clamped", [
    (0.25, Linear(), PowerIn(2), 1),
    (0.5, Linear(), SinIn(), 1),
    (0.0, Linear(), Linear(), 1),
    (1.0, Linear(), Linear(), 1),
    (-0.0, Linear(), Linear(), 1),
    (1.5, Linear(), Linear(), 0),
    (-1e-300, Linear(), Linear(), 0),
    (1.0000000000000002, Linear(), Linear(), 0),
    (NAN, Linear(), Linear(), 0),
    (0.5, BackIn(1.7), Linear(), 0),
    (0.5, Linear(), PyInterpolation(abs), 0),
])
def test_mixed_clamped_flag(factor, a, b, clamped):
    assert _kvtest.curveClamped(Mixed(factor, a, b)) == clamped


@pytest.mark.parametrize("args, message", [
    ((0.5, Linear(), None), "'b'"),
    ((0.5, 3, Linear()), "'a'"),
    ((0.5, Linear, Linear()), "'a'"),
    (("half", Linear(), Linear()), "must be real number"),
    ((0.5, Linear()), "missing"),
])
def test_mixed_rejects_what_is_not_a_curve(args, message):
    with pytest.raises(TypeError, match=message):
        Mixed(*args)


def test_mixed_evaluates_a_then_b_with_the_same_unclamped_x():
    order = []
    a = PyInterpolation(lambda x: order.append(("a", x)) or 0.0)
    b = PyInterpolation(lambda x: order.append(("b", x)) or 0.0)
    native(Mixed(0.5, Mixed(0.5, a, b), Mixed(0.5, b, a)), 2.5)
    assert order == [("a", 2.5), ("b", 2.5), ("b", 2.5), ("a", 2.5)]


def chain(depth, leaf=Linear):
    curve = leaf()
    for _ in range(depth):
        curve = Mixed(0.5, curve, leaf())
    return curve


@pytest.mark.parametrize("depth", [1, 40, 200_000])
def test_deep_mixed_chains_evaluate_and_release(depth):
    curve = chain(depth)
    assert curve(0.3) == pytest.approx(0.3)
    deep = Linear()
    for _ in range(depth):
        deep = Mixed(0.5, Linear(), deep)  # nested on side b
    assert native(deep, 0.7) == pytest.approx(0.7)
    del curve, deep


def test_a_balanced_tree_of_mixes_gives_the_recursive_value():
    def tree(level):
        if level == 0:
            return PowerIn(level % 3 + 1)
        return Mixed(level / 10, tree(level - 1), PowerIn(level))

    def expected(level, x):
        if level == 0:
            return x
        return x ** level * (level / 10) + (1 - level / 10) * expected(level - 1, x)

    assert tree(8)(0.6) == pytest.approx(expected(8, 0.6))


def test_subclassed_mixes_are_walked_too():
    class Blend(Mixed):
        pass

    curve = Linear()
    for _ in range(50_000):
        curve = Blend(0.5, curve, PowerIn(1))
    assert curve(0.25) == pytest.approx(0.25)


def test_a_side_that_evaluates_its_own_mix_ends_in_a_report(unraisable):
    holder = []
    inner = PyInterpolation(lambda x: holder[0](x))
    holder.append(Mixed(0.5, inner, Linear()))
    with unraisable() as reports:
        value = holder[0](0.5)
    assert isinstance(value, float)
    assert reports and all(r.object == CONTEXT.format("PyInterpolation") for r in reports)
    holder.clear()


# --- PyInterpolation ----------------------------------------------------------------------------

class FloatLike:
    def __float__(self):
        return 0.125


@pytest.mark.parametrize("function, x, expected", [
    (lambda x: x * x, 0.5, 0.25),
    (lambda x: 1, 0.5, 1.0),
    (lambda x: True, 0.5, 1.0),
    (lambda x: FloatLike(), 0.5, 0.125),
    (lambda x: type(x).__name__ == "float" and x, 1.0, 1.0),
    (abs, 0.75, 0.75),
])
def test_py_interpolation_calls_the_function(function, x, expected):
    assert PyInterpolation(function)(x) == expected


def test_py_interpolation_passes_the_unclamped_double():
    recorder = Recorder()
    curve = PyInterpolation(recorder)
    for x in (-2.0, INF, 5e-324):
        assert native(curve, x) == x
    assert recorder.seen == [-2.0, INF, 5e-324]


class NoCall:
    def __getattribute__(self, name):
        if name == "__call__":
            raise RuntimeError("any error counts as no attribute")
        return object.__getattribute__(self, name)


@pytest.mark.parametrize("function, message", [
    (None, "must not be None"),
    (5, "^object is not callable$"),
    ("text", "^object is not callable$"),
    (NoCall(), "^object is not callable$"),
])
def test_py_interpolation_wants_something_callable(function, message):
    with pytest.raises(TypeError, match=message):
        PyInterpolation(function)


class Claims:
    __call__ = 5


class Holder:
    pass


def held_call():
    # An attribute of the instance only: the object is still not callable by the interpreter.
    holder = Holder()
    holder.__call__ = abs
    return holder


@pytest.mark.parametrize("make", [Claims, held_call])
def test_a_call_attribute_is_enough(make):
    assert type(PyInterpolation(make())) is PyInterpolation


def raises(x):
    raise KeyError("inside")


@pytest.mark.parametrize("function, error", [
    (raises, KeyError),
    (lambda x: "0.5", TypeError),
    (lambda x: None, TypeError),
    (lambda x: 10**400, OverflowError),
    (Claims(), TypeError),
])
def test_failures_of_the_function_report_and_give_zero(unraisable, function, error):
    with unraisable() as reports:
        assert PyInterpolation(function)(0.5) == 0.0
    assert [(r.exc_type, r.object) for r in reports] == [(error, CONTEXT.format("PyInterpolation"))]


def test_a_cycle_through_the_function_is_collected():
    log = []

    def make():
        marker = Finalised(log)
        holder = []
        curve = PyInterpolation(lambda x: (marker, holder[0])[1] and x)
        holder.append(Mixed(0.5, curve, Linear()))
        cached = CachedInterpolation(holder[0], 3)
        holder.append(cached)

    make()
    gc.collect()
    assert log == ["released"]


# --- CachedInterpolation ------------------------------------------------------------------------

def test_cached_linear_samples_and_values():
    curve = CachedInterpolation(Linear())
    assert list(curve.cache) == [i / 99 for i in range(100)]
    assert curve(0.5) == 0.5
    assert curve(1.0) == 1.0 and curve(3.0) == 1.0
    assert curve(0.3) == 0.3000000077064591


@pytest.mark.parametrize("resolution", [1, 0, -5, 2, 2.7, True, -2**31])
def test_resolutions_below_two_use_two_samples(resolution):
    curve = CachedInterpolation(SinIn(), resolution)
    assert list(curve.cache) == [0.0, SinIn()(1.0)]
    assert curve(0.5) == 0.5 * SinIn()(1.0)


@pytest.mark.parametrize("args, kwargs, error, message", [
    ((None,), {}, TypeError, "'original'"),
    ((Linear,), {}, TypeError, "'original'"),
    ((Linear(), "100"), {}, TypeError, "integer"),
    ((Linear(), 2**31), {}, OverflowError, ""),
    ((None, 2**31), {}, OverflowError, ""),
    ((), {}, TypeError, "missing"),
    ((Linear(),), {"size": 3}, TypeError, "unexpected keyword"),
])
def test_cached_argument_errors(args, kwargs, error, message):
    with pytest.raises(error, match=message):
        CachedInterpolation(*args, **kwargs)


def test_cached_samples_once_in_increasing_order():
    recorder = Recorder()
    curve = CachedInterpolation(PyInterpolation(recorder), resolution=5)
    assert recorder.seen == [0.0, 0.25, 0.5, 0.75, 1.0]
    for x in (0.1, 0.6, 2.0, -1.0):
        curve(x)
    assert len(recorder.seen) == 5
    assert curve.cache is curve.cache and len(curve.cache) == 5


def test_a_failing_sample_is_reported_and_left_zero(unraisable):
    with unraisable() as reports:
        curve = CachedInterpolation(PyInterpolation(lambda x: 1 / x), 3)
    assert list(curve.cache) == [0.0, 2.0, 1.0]
    assert [r.exc_type for r in reports] == [ZeroDivisionError]


@pytest.mark.parametrize("x, expected", [(-0.5, 0.0), (-INF, 0.0), (-1e-60, 0.0), (NAN, 1.0), (INF, 1.0),
                                         (1e300, 1.0), (-0.0, 0.0)])
def test_cached_native_parameters_outside_the_range(x, expected):
    curve = CachedInterpolation(Linear(), 11)
    curve.cache[0] = 0.0
    assert native(curve, x) == expected


def test_the_cache_is_live():
    curve = CachedInterpolation(Linear(), 3)
    curve.cache[0] = 5.0
    assert curve(0.0) == 5.0
    curve.cache.append(9.0)  # beyond the resolution: not used
    assert curve(1.0) == 1.0


@pytest.mark.parametrize("shrink", [
    lambda c: c.clear(),
    lambda c: c.__delitem__(slice(50, None)),
    lambda c: c.__delitem__(slice(1, None)),
])
def test_a_shrunk_cache_is_read_only_inside(shrink):
    curve = CachedInterpolation(Linear())
    shrink(curve.cache)
    values = [curve(x) for x in (0.0, 0.3, 0.9, 1.0)] + [native(curve, x) for x in (-1.0, NAN)]
    if len(curve.cache) == 0:
        assert values == [0.0] * 6
    else:
        last = curve.cache[len(curve.cache) - 1]
        assert max(values) <= last and values[-1] == last


def test_a_grown_and_moved_cache_is_read_afresh():
    curve = CachedInterpolation(Linear(), 4)
    curve.cache.extend([7.0] * 100_000)  # moves the buffer
    assert curve(1.0) == 1.0 and curve(0.5) == 0.5


def test_update_cache_replaces_the_table():
    curve = CachedInterpolation(Linear(), 3)
    old = curve.cache
    old[1] = 9.0
    assert _kvtest.updateCache(curve) is None
    assert curve.cache is not old and list(curve.cache) == [0.0, 0.5, 1.0]


def test_update_cache_survives_a_function_that_empties_the_cache():
    holder = []

    def meddle(x):
        if holder:
            holder[0].cache.clear()
            del holder[0].cache[:]
        return x

    curve = CachedInterpolation(PyInterpolation(meddle), 50)
    holder.append(curve)
    assert _kvtest.updateCache(curve) is None
    assert len(curve.cache) == 50 and curve(0.5) == pytest.approx(0.5)


def test_a_curve_under_construction_is_never_seen_half_built():
    found = []

    def look(x):
        for obj in gc.get_objects():
            if type(obj) is CachedInterpolation:
                found.append(obj(0.5))
                obj.cache.clear()
        return x

    CachedInterpolation(PyInterpolation(look), 20)
    assert all(isinstance(v, float) for v in found)


def test_deep_chains_of_cached_curves_release():
    curve = Linear()
    for _ in range(100_000):
        curve = CachedInterpolation(curve, 2)
    assert curve(0.5) == 0.5
    del curve


# --- FCurveMapping ------------------------------------------------------------------------------

class Recording(FCurve):
    def __init__(self, result=lambda u: 2.0 * u):
        super().__init__()
        self.asked = []
        self.result = result

    def evaluate(self, frame):
        self.asked.append(frame)
        return self.result(frame)


def test_mapping_scales_then_shifts_the_position_and_shifts_then_scales_the_value():
    curve = Recording()
    assert FCurveMapping(curve, 10, 100, 0, 0.5)(0.5) == 60.0
    assert curve.asked == [60.0] and type(curve.asked[0]) is float
    assert FCurveMapping(Recording(lambda u: 3.0), 0, 1, 2, 10)(0.5) == 50.0


def test_mapping_uses_the_results_own_arithmetic():
    steps = []

    class Value:
        def __init__(self, v):
            self.v = v

        def __add__(self, other):
            steps.append(("+", other))
            return Value(self.v + other)

        def __mul__(self, other):
            steps.append(("*", other))
            return Value(self.v * other)

        def __float__(self):
            return self.v

    assert FCurveMapping(Recording(Value), 1, 2, 3, 4)(0.5) == (0.5 * 2 + 1 + 3) * 4
    assert steps == [("+", 3.0), ("*", 4.0)]


def test_mapping_looks_up_evaluate_at_every_call():
    curve = Recording()
    mapping = FCurveMapping(curve, 0, 1, 0, 1)
    assert mapping(0.5) == 1.0
    curve.evaluate = lambda u: 7.0
    assert mapping(0.5) == 7.0


def test_mapping_of_a_stand_in_curve():
    curve = FCurve()
    for frame, value in ((0, 0.0), (10, 1.0), (20, 0.0)):
        curve.keyframe_points.insert(frame, value).interpolation = "LINEAR"
    mapping = FCurveMapping(curve, 0, 20, 0, 1)
    assert [mapping(x) for x in (0.0, 0.25, 0.5, 1.0)] == [0.0, 0.5, 1.0, 0.0]


@pytest.mark.parametrize("args, message", [
    ((5, 0, 1, 0, 1), "^Expected FCurve$"),
    ((None, 0, 1, 0, 1), "^Expected FCurve$"),
    ((FCurve, 0, 1, 0, 1), "^Expected FCurve$"),
    ((5, "x", 1, 0, 1), "must be real number"),
    ((FCurve(), 0, 1, 0), "missing"),
])
def test_mapping_argument_errors(args, message):
    with pytest.raises(TypeError, match=message):
        FCurveMapping(*args)


def test_mapping_checks_the_fcurve_of_the_module_namespace(monkeypatch):
    class Other:
        def evaluate(self, frame):
            return frame

    monkeypatch.setattr(lib, "FCurve", Other)
    assert FCurveMapping(Other(), 0, 1, 0, 1)(0.5) == 0.5
    with pytest.raises(TypeError, match="Expected FCurve"):
        FCurveMapping(FCurve(), 0, 1, 0, 1)
    monkeypatch.delattr(lib, "FCurve")
    with pytest.raises(NameError):
        FCurveMapping(Other(), 0, 1, 0, 1)


class NoEvaluate(FCurve):
    evaluate = property(lambda self: (_ for _ in ()).throw(AttributeError("evaluate")))


@pytest.mark.parametrize("curve, error", [
    (Recording(raises), KeyError),
    (Recording(lambda u: "1"), TypeError),
    (Recording(lambda u: None), TypeError),
    (NoEvaluate(), AttributeError),
    (FCurve(), None),
])
def test_mapping_failures_report_and_give_zero(unraisable, curve, error):
    with unraisable() as reports:
        assert FCurveMapping(curve, 0, 1, 0, 1)(0.5) == 0.0
    expected = [] if error is None else [(error, CONTEXT.format("FCurveMapping"))]
    assert [(r.exc_type, r.object) for r in reports] == expected


def test_a_cycle_through_the_fcurve_is_collected():
    log = []

    def make():
        curve = Recording()
        curve.marker = Finalised(log)
        curve.mapping = FCurveMapping(curve, 0, 1, 0, 1)

    make()
    gc.collect()
    assert log == ["released"]


@pytest.mark.parametrize("x", [NAN, INF, -INF])
def test_mapping_passes_any_double(x):
    curve = Recording(lambda u: u)
    value = native(FCurveMapping(curve, 0, 1, 0, 1), x)
    assert value == x or (math.isnan(value) and math.isnan(x))


# --- what scripting-side code may try -----------------------------------------------------------

def slotted(base):
    return type("Slotted" + base.__name__, (base,), {"__slots__": ()})


@pytest.mark.parametrize("start, target, args", [
    (lib.PowerIn, lib.BackIn, (2,)),
    (lib.BounceIn, lib.BounceOut, (4, 1.5)),
    (lib.Mixed, lib.PyInterpolation, (0.5, Linear(), Linear())),
    (Linear, lib.Mixed, ()),
    (Linear, lib.CachedInterpolation, ()),
])
def test_a_curve_cannot_take_another_curve_class(start, target, args):
    curve = slotted(start)(*args)
    with pytest.raises(TypeError):
        curve.__class__ = slotted(target)


@pytest.mark.parametrize("new", [
    lambda: lib.BounceInterpolationCore.__new__(lib.BounceIn, 4, 1.5),
    lambda: InterpolationCore.__new__(lib.Mixed),
    lambda: object.__new__(Linear),
])
def test_a_base_constructor_cannot_build_a_derived_layout(new):
    with pytest.raises(TypeError):
        new()


def test_calling_init_again_changes_nothing():
    curve = lib.BounceIn(4, 1.5)
    curve.__init__(9, 9.0)
    assert curve(0.5) == 0.5135869565217391


def test_a_finaliser_may_revive_a_mix():
    kept = []

    class Revived(Mixed):
        def __del__(self):
            kept.append(self)

    Revived(0.5, Linear(), PowerIn(2))
    gc.collect()
    assert kept[0](0.5) == 0.375
    kept.clear()


def test_a_finaliser_in_a_collected_cycle_still_evaluates():
    values = []

    class Late:
        def __del__(self):
            values.append(self.curve(0.5))

    def make():
        late = Late()
        inner = PyInterpolation(lambda x: (late, x)[1])
        late.curve = Mixed(0.5, inner, Linear())

    make()
    gc.collect()
    assert values == [0.5]


def test_the_bounce_tables_are_not_reachable():
    class Sub(lib.BounceIn):
        pass

    assert gc.get_referents(lib.BounceIn(4, 1.5)) == []
    assert all(type(r) is type for r in gc.get_referents(Sub(4, 1.5)))
