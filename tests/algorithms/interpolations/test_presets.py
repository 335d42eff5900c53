"""getInterpolationPreset: names and flags to new curves of the library."""

import pytest

import _kvtest
import kalvor.algorithms.interpolations.implementations as lib
import kalvor.algorithms.interpolations.presets as presets
from kalvor.algorithms.interpolations.presets import getInterpolationPreset

FLAGS = [(True, False, "In"), (False, True, "Out"), (True, True, "InOut")]
PRESETS = [
    ("SINUSOIDAL", "Sin", ()),
    ("QUADRATIC", "Power", (2,)),
    ("CUBIC", "Power", (3,)),
    ("QUARTIC", "Power", (4,)),
    ("QUINTIC", "Power", (5,)),
    ("EXPONENTIAL", "Exponential", (2.0, 5)),
    ("CIRCULAR", "Circular", ()),
    ("BACK", "Back", (1.7,)),
    ("BOUNCE", "Bounce", (4, 1.5)),
    ("ELASTIC", "Elastic", (6, 1.6, 6)),
]
SAMPLES = (0.0, 0.1, 0.35, 0.5, 0.8, 1.0)


def same_curve(a, b):
    return type(a) is type(b) and [a(x) for x in SAMPLES] == [b(x) for x in SAMPLES]


@pytest.mark.parametrize("name, family, args", PRESETS)
@pytest.mark.parametrize("easeIn, easeOut, variant", FLAGS)
def test_presets_build_the_family_class(name, family, args, easeIn, easeOut, variant):
    curve = getInterpolationPreset(name, easeIn, easeOut)
    assert same_curve(curve, getattr(lib, family + variant)(*args))
    assert _kvtest.curveClamped(curve) == _kvtest.curveClamped(getattr(lib, family + variant)(*args))


def test_quintic_ease_out_is_power_five():
    assert getInterpolationPreset("QUINTIC", False, True)(0.5) == 0.96875


@pytest.mark.parametrize("name", ["ELASTIC", "LINEAR", "nothing", None, ""])
@pytest.mark.parametrize("easeIn, easeOut", [(False, False), (0, None), ([], "")])
def test_no_flag_gives_linear_for_any_name(name, easeIn, easeOut):
    assert type(getInterpolationPreset(name, easeIn, easeOut)) is lib.Linear


@pytest.mark.parametrize("easeIn, easeOut, _", FLAGS)
def test_linear_is_never_eased(easeIn, easeOut, _):
    assert type(getInterpolationPreset("LINEAR", easeIn, easeOut)) is lib.Linear


@pytest.mark.parametrize("name, text", [("linear", "linear"), ("Back", "Back"), (None, "None"),
                                        ("", ""), ("BACK ", "BACK "), ("{0}", "{0}")])
def test_unknown_names_raise(name, text):
    with pytest.raises(ValueError) as caught:
        getInterpolationPreset(name, True, False)
    assert str(caught.value) == "no preset with name '{}'".format(text)


class Text(str):
    pass


@pytest.mark.parametrize("name", [b"LINEAR", 5, Text("LINEAR"), ["LINEAR"]])
def test_names_must_be_exact_strings(name):
    with pytest.raises(TypeError, match="'name'"):
        getInterpolationPreset(name, False, False)


class Raising:
    def __bool__(self):
        raise KeyError("truth")


def test_flag_truth_errors_pass_on():
    with pytest.raises(KeyError):
        getInterpolationPreset("BACK", Raising(), True)
    with pytest.raises(KeyError):
        getInterpolationPreset("BACK", False, Raising())
    with pytest.raises(KeyError):
        getInterpolationPreset("BACK", True, Raising())


def test_arguments_by_keyword_and_their_count():
    curve = getInterpolationPreset(easeOut=True, easeIn=False, name="BACK")
    assert same_curve(curve, lib.BackOut(1.7))
    with pytest.raises(TypeError):
        getInterpolationPreset("BACK", True)
    with pytest.raises(TypeError):
        getInterpolationPreset("BACK", True, False, None)


def test_every_call_builds_a_new_curve():
    assert getInterpolationPreset("BOUNCE", True, True) is not getInterpolationPreset("BOUNCE", True, True)


def test_the_module_holds_the_library_and_the_exponents():
    assert presets.exponentByName == {"QUADRATIC": 2, "CUBIC": 3, "QUARTIC": 4, "QUINTIC": 5}
    assert list(presets.exponentByName) == ["QUADRATIC", "CUBIC", "QUARTIC", "QUINTIC"]
    public = [n for n in vars(lib) if not n.startswith("_")]
    assert all(getattr(presets, n) is getattr(lib, n) for n in public)


def test_exponents_are_read_at_every_call(monkeypatch):
    monkeypatch.setitem(presets.exponentByName, "DOUBLE", 2)
    monkeypatch.setitem(presets.exponentByName, "BACK", 3)
    monkeypatch.setitem(presets.exponentByName, "LINEAR", 4)
    monkeypatch.setitem(presets.exponentByName, "SINUSOIDAL", 4)
    assert same_curve(getInterpolationPreset("DOUBLE", True, False), lib.PowerIn(2))
    assert same_curve(getInterpolationPreset("BACK", True, False), lib.PowerIn(3))
    assert type(getInterpolationPreset("LINEAR", True, False)) is lib.Linear
    assert type(getInterpolationPreset("SINUSOIDAL", True, False)) is lib.SinIn
    monkeypatch.setattr(presets, "exponentByName", {"CUBIC": 7})
    assert same_curve(getInterpolationPreset("CUBIC", False, True), lib.PowerOut(7))
    with pytest.raises(ValueError):
        getInterpolationPreset("QUADRATIC", True, False)


def test_a_missing_or_odd_exponent_table(monkeypatch):
    monkeypatch.setattr(presets, "exponentByName", {"CUBIC": "three"})
    with pytest.raises(TypeError):
        getInterpolationPreset("CUBIC", True, False)
    monkeypatch.setattr(presets, "exponentByName", None)
    with pytest.raises(AttributeError):
        getInterpolationPreset("CUBIC", True, False)
    monkeypatch.delattr(presets, "exponentByName")
    with pytest.raises(NameError):
        getInterpolationPreset("CUBIC", True, False)
    assert type(getInterpolationPreset("CUBIC", False, False)) is lib.Linear


def test_classes_are_found_in_the_module_namespace_at_call_time(monkeypatch):
    monkeypatch.setattr(presets, "SinOut", lambda: "replaced")
    assert getInterpolationPreset("SINUSOIDAL", False, True) == "replaced"
    monkeypatch.delattr(presets, "Linear")
    with pytest.raises(NameError):
        getInterpolationPreset("LINEAR", True, True)


def test_constructor_errors_pass_on(monkeypatch):
    monkeypatch.setitem(presets.exponentByName, "HUGE", 2**40)
    with pytest.raises(OverflowError):
        getInterpolationPreset("HUGE", True, True)
