"""kalvor.math.number through the addresses a binding module gets: every function's table of cases."""

import math

import pytest

import _kvtest

INF = float("inf")
NAN = float("nan")
PI_HALF = 1.5707963267948966


def call(name, *args):
    return _kvtest.numberCall(name, *args)


def same(a, b):
    """Equal as IEEE values, with NaN equal to NaN and the sign of zero counted."""
    if math.isnan(b):
        return math.isnan(a)
    return a == b and math.copysign(1.0, a) == math.copysign(1.0, b)


CASES = [
    ("add", (2, 3), 5.0),
    ("add", (INF, -INF), NAN),
    ("subtract", (2, 3), -1.0),
    ("multiply", (1e200, 1e200), INF),
    ("divide_Save", (5, 0), 0.0),
    ("divide_Save", (5, -0.0), 0.0),
    ("divide_Save", (7, 2), 3.5),
    ("divide_Save", (1, NAN), NAN),
    ("floorDivision_Save", (5, 0), 0.0),
    ("floorDivision_Save", (-7, 2), -4.0),
    ("floorDivision_Save", (7, 2), 3.0),
    ("modulo_Save", (5, 0), 0.0),
    ("modulo_Save", (-1, 3), 2.0),
    ("modulo_Save", (1, -3), -2.0),
    ("modulo_Save", (7.5, 2), 1.5),
    ("modulo_Save", (-6, 3), -0.0),
    ("modulo_Save", (5, INF), 5.0),
    ("modulo_Save", (-5, INF), INF),
    ("modulo_Save", (5, -INF), -INF),
    ("modulo_Save", (INF, 3), NAN),
    ("modulo_Save", (5, NAN), NAN),
    ("power_Save", (-8, 1 / 3), 0.0),
    ("power_Save", (-2, 3), -8.0),
    ("power_Save", (-2, -3), -0.125),
    ("power_Save", (-2, 0.5), 0.0),
    ("power_Save", (-2, INF), 0.0),
    ("power_Save", (-2, NAN), 0.0),
    ("power_Save", (0, -1), INF),
    ("power_Save", (-0.0, -1), -INF),
    ("power_Save", (2, -1), 0.5),
    ("power_Save", (NAN, 2), NAN),
    ("power_Save", (NAN, 0.5), 0.0),
    ("min", (1, 2), 1.0),
    ("min", (NAN, 1), 1.0),
    ("min", (1, NAN), NAN),
    ("max", (1, 2), 2.0),
    ("max", (NAN, 1), 1.0),
    ("max", (1, NAN), NAN),
    ("abs", (-3,), 3.0),
    ("abs", (-0.0,), -0.0),
    ("abs", (NAN,), NAN),
    ("invert", (0,), -0.0),
    ("invert", (-2,), 2.0),
    ("reciprocal_Save", (0,), 0.0),
    ("reciprocal_Save", (4,), 0.25),
    ("sqrt_Save", (-4,), 0.0),
    ("sqrt_Save", (NAN,), 0.0),
    ("sqrt_Save", (9,), 3.0),
    ("asin_Save", (2,), PI_HALF),
    ("asin_Save", (-2,), -PI_HALF),
    ("asin_Save", (1,), math.asin(1)),
    ("asin_Save", (-1,), math.asin(-1)),
    ("asin_Save", (NAN,), NAN),
    ("acos_Save", (-1.5,), math.pi),
    ("acos_Save", (1.5,), 0.0),
    ("acos_Save", (-1,), math.acos(-1)),
    ("acos_Save", (0.5,), math.acos(0.5)),
    ("acos_Save", (NAN,), NAN),
    ("snap_Save", (2.5, 1), 2.0),
    ("snap_Save", (-2.5, 1), -3.0),
    ("snap_Save", (2.6, 1), 3.0),
    ("snap_Save", (2.5, -1), 3.0),
    ("snap_Save", (7, 0), 7.0),
    ("snap_Save", (NAN, 0), NAN),
    ("copySign", (3, -1), -3.0),
    ("copySign", (-3, 2), 3.0),
    ("copySign", (0, 1), -0.0),
    ("copySign", (-0.0, -1), 0.0),
    ("copySign", (2, NAN), -2.0),
    ("copySign", (2, 0), 2.0),
    ("logarithm_Save", (8, 2), 3.0),
    ("logarithm_Save", (0, 10), 0.0),
    ("logarithm_Save", (-5, 10), 0.0),
    ("logarithm_Save", (5, 1), math.log(5)),
    ("logarithm_Save", (5, 0), math.log(5)),
    ("logarithm_Save", (5, -2), math.log(5)),
    ("logarithm_Save", (NAN, 2), NAN),
    ("logarithm_Save", (2, NAN), NAN),
    ("clamp", (5, 0, 1), 1.0),
    ("clamp", (-1, 0, 1), 0.0),
    ("clamp", (0.5, 0, 1), 0.5),
    ("clamp", (0.5, 1, 0), 1.0),
    ("clamp", (2, 1, 0), 0.0),
    ("clamp", (NAN, 0, 1), NAN),
]


@pytest.mark.parametrize("name, args, expected", CASES)
def test_bound_functions_follow_their_table(name, args, expected):
    assert same(call(name, *args), expected)


def test_snap_to_a_fraction_of_a_step():
    assert call("snap_Save", 0.26, 0.1) == pytest.approx(0.3)


def test_constants_are_written_at_start_up():
    assert _kvtest.numberConstants() == (PI_HALF, 0.7853981633974483)


def test_binding_under_another_declaration_fails():
    with pytest.raises(ImportError) as error:
        _kvtest.numberBindAddAsUnary()
    assert "expected 'double (double)'" in str(error.value)
    assert '"double (double, double)"' in str(error.value)


def test_declarations_of_every_export():
    import kalvor.math.number as number

    binary = ["add", "subtract", "multiply", "divide_Save", "modulo_Save", "floorDivision_Save",
              "power_Save", "min", "max", "snap_Save", "copySign", "logarithm_Save"]
    unary = ["abs", "invert", "reciprocal_Save", "sqrt_Save", "asin_Save", "acos_Save"]
    expected = {name: "double (double, double)" for name in binary}
    expected.update({name: "double (double)" for name in unary})
    expected.update(clamp="double (double, double, double)", PI_HALF="double", PI_QUARTER="double")
    published = _kvtest.publishedForms(number)
    assert published == {name: [text] for name, text in expected.items()}
    assert [name for name in dir(number) if not name.startswith("__")] == []


def test_quaternion_module_is_empty():
    import kalvor.math.quaternion as quaternion

    assert [name for name in dir(quaternion) if not name.startswith("__")] == []
    assert not hasattr(quaternion, "__kv_exports__")
