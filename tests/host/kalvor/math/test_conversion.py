"""kalvor.math.conversion as its native binders see it: setters, makers and by-value conversions."""

import struct

import pytest
from mathutils import Euler, Matrix, Quaternion, Vector

import _kvtest

trySet = _kvtest.conversionTrySet
make = _kvtest.conversionMake
byValue = _kvtest.conversionByValue

ORDERS = ["XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"]


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def untouched(kind):
    """The fields of the test's sentinel target, as the failing setter must leave them."""
    count = {"Vector3": 3, "Euler3": 3, "Matrix4": 16, "Quaternion": 4}[kind]
    fill = struct.unpack("f", b"\x41" * 4)[0]
    return (fill,) * count + ((0x41,) if kind == "Euler3" else ())


def test_declaration_texts():
    assert _kvtest.conversionDeclarations() == (
        "PyObject *(Euler3 *, PyObject *)", "PyObject *(Matrix4 *)", "Vector3 (PyObject *)")


AXES = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (-1, 0, 0), (0, -1, 0), (0, 0, -1)]


@pytest.mark.parametrize("axis", AXES)
def test_axis_tuples_give_exactly_the_unit_vectors(axis):
    expected = tuple(float(c) for c in axis)
    assert trySet("Vector3", axis) == (expected, None)
    assert byValue("Vector3", axis) == expected


@pytest.mark.parametrize("value", [
    (1.5, -2, 3), [1.5, -2, 3], Vector((1.5, -2, 3)), Euler((1.5, -2, 3), "ZYX"),
])
def test_vector3_accepts_host_vectors_and_sequences(value):
    assert trySet("Vector3", value) == ((1.5, -2.0, 3.0), None)


def test_values_are_narrowed_to_single_precision():
    assert trySet("Vector3", (0.1, 1e300, -1e300)) == ((f32(0.1), float("inf"), float("-inf")), None)


@pytest.mark.parametrize("code, order", enumerate(ORDERS))
def test_euler_order_codes_follow_the_host_order_strings(code, order):
    assert trySet("Euler3", Euler((0.5, 1, 2), order)) == ((0.5, 1.0, 2.0, code), None)
    made = make("Euler3", (0.5, 1.0, 2.0, code))
    assert type(made) is Euler and made.order == order and tuple(made) == (0.5, 1.0, 2.0)


@pytest.mark.parametrize("value", [(0.5, 1, 2), [0.5, 1, 2], Vector((0.5, 1, 2))])
def test_plain_sequences_become_order_0(value):
    assert trySet("Euler3", value) == ((0.5, 1.0, 2.0, 0), None)
    assert byValue("Euler3", value) == (0.5, 1.0, 2.0, 0)


ROWS = [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 15, 16]]
FLAT = tuple(float(v) for v in range(1, 17))


@pytest.mark.parametrize("value", [Matrix(ROWS), ROWS, tuple(map(tuple, ROWS)),
                                   [Vector(row) for row in ROWS]])
def test_matrix4_reads_rows_in_order(value):
    assert trySet("Matrix4", value) == (FLAT, None)
    assert byValue("Matrix4", value) == FLAT


def test_matrix4_maker_puts_a14_at_row_0_column_3():
    made = make("Matrix4", FLAT)
    assert type(made) is Matrix
    assert [list(row) for row in made] == [[float(v) for v in row] for row in ROWS]
    assert made[0][3] == 4.0 and made.translation == Vector((4, 8, 12))


@pytest.mark.parametrize("value", [Quaternion((0.5, 1, 2, 3)), (0.5, 1, 2, 3), [0.5, 1, 2, 3]])
def test_quaternion_is_w_first(value):
    assert trySet("Quaternion", value) == ((0.5, 1.0, 2.0, 3.0), None)
    made = make("Quaternion", (0.5, 1.0, 2.0, 3.0))
    assert type(made) is Quaternion and (made.w, made.x, made.y, made.z) == (0.5, 1.0, 2.0, 3.0)


def test_vector_maker_gives_a_new_host_vector_each_time():
    first, second = make("Vector3", (1.0, 2.0, 3.0)), make("Vector3", (1.0, 2.0, 3.0))
    assert type(first) is Vector and first == second and first is not second
    assert (first.x, first.y, first.z) == (1.0, 2.0, 3.0)


class NotANumber:
    pass


class LyingLength:
    """Claims three items but fails on the last: the error passes and nothing is written."""

    def __len__(self):
        return 3

    def __getitem__(self, index):
        if index == 2:
            raise IndexError("gone")
        return 1.0


class FloatFails:
    def __float__(self):
        raise RuntimeError("no float today")


REFUSED = [
    ("Vector3", 5, TypeError, "cannot convert int to Vector3"),
    ("Vector3", None, TypeError, "cannot convert NoneType to Vector3"),
    ("Vector3", "abc", TypeError, "cannot convert str to Vector3"),
    ("Vector3", b"abc", TypeError, "cannot convert bytes to Vector3"),
    ("Vector3", {0: 1, 1: 2, 2: 3}, TypeError, "cannot convert dict to Vector3"),
    ("Vector3", (1, 2), ValueError, "length 2 to Vector3"),
    ("Vector3", Vector((1, 2, 3, 4)), ValueError, "length 4 to Vector3"),
    ("Vector3", (1, "a", 3), TypeError, r"cannot convert str \(item 1\) to a number for Vector3"),
    ("Vector3", (1, 2, NotANumber()), TypeError, r"NotANumber \(item 2\)"),
    ("Vector3", LyingLength(), IndexError, "gone"),
    ("Vector3", (1, FloatFails(), 3), RuntimeError, "no float today"),
    ("Euler3", (1, 2, 3, 4), ValueError, "length 4 to Euler3"),
    ("Euler3", 1.5, TypeError, "cannot convert float to Euler3"),
    ("Matrix4", Matrix.Identity(3), ValueError, "3 rows to Matrix4"),
    ("Matrix4", [[1, 2, 3, 4]] * 3 + [[1, 2, 3]], ValueError, "length 3 to row 3 of Matrix4"),
    ("Matrix4", [[1, 2, 3, 4]] * 3 + [5], TypeError, "cannot convert int to row 3 of Matrix4"),
    ("Matrix4", FLAT, ValueError, "16 rows to Matrix4"),
    ("Matrix4", [FLAT[:4]] * 3 + [5.0], TypeError, "cannot convert float to row 3 of Matrix4"),
    ("Matrix4", "abcd", TypeError, "cannot convert str to Matrix4"),
    ("Quaternion", (1, 2, 3), ValueError, "length 3 to Quaternion"),
    ("Quaternion", Vector((1, 2, 3)), ValueError, "length 3 to Quaternion"),
]


@pytest.mark.parametrize("kind, value, error, message", REFUSED)
def test_refused_values_raise_and_leave_the_target(kind, value, error, message):
    fields, raised = trySet(kind, value)
    assert fields == untouched(kind)
    assert isinstance(raised, error)
    with pytest.raises(error, match=message):
        raise raised


@pytest.mark.parametrize("kind, value, error", [
    ("Vector3", (1, 2), ValueError), ("Euler3", "xyz", TypeError), ("Matrix4", None, TypeError),
])
def test_by_value_leaves_the_error_pending(kind, value, error):
    with pytest.raises(error):
        byValue(kind, value)


def test_an_euler_with_a_foreign_order_is_refused():
    rotation = Euler((1, 2, 3))
    object.__setattr__(rotation, "_order", "XXY")  # past the stand-in's own check
    fields, raised = trySet("Euler3", rotation)
    assert fields == untouched("Euler3")
    assert isinstance(raised, ValueError) and "unknown Euler order 'XXY'" in str(raised)


@pytest.mark.parametrize("code", [-1, 6, 127])
def test_an_unknown_order_code_makes_no_euler(code):
    with pytest.raises(ValueError, match=f"invalid Euler order code {code}"):
        make("Euler3", (0.0, 0.0, 0.0, code))
