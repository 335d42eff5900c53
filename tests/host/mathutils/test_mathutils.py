"""The host math module as the system's tests lean on it: rotations, decompositions, products,
single-precision storage, text forms and refusals.

The same cases run against the stand-in and, inside the host, against the host's own module; the
expected values are the host's.
"""

import math

import pytest
from mathutils import Euler, Matrix, Quaternion, Vector

ORDERS = ["XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"]
# Values are stored in single precision: results agree to its resolution, not to the bit.
TOLERANCE = 2e-6


def close(a, b, tolerance=TOLERANCE):
    return all(x == pytest.approx(y, abs=tolerance) for ra, rb in zip(a, b) for x, y in zip(ra, rb))


def approx(values):
    return pytest.approx(tuple(values), abs=TOLERANCE)


@pytest.mark.parametrize("angles", [(0.3, -0.7, 1.1), (-2.5, 1.2, 3.0), (0.0, 0.0, 0.0)])
def test_to_euler_inverts_an_xyz_rotation_with_scale_and_translation(angles):
    rotation = Euler(angles, "XYZ").to_matrix().to_4x4()
    m = Matrix.Translation((1, 2, 3)) @ rotation @ Matrix(((2, 0, 0, 0), (0, 3, 0, 0), (0, 0, 4, 0), (0, 0, 0, 1)))
    back = m.to_euler()
    assert back.order == "XYZ"
    assert close(Euler(tuple(back), "XYZ").to_matrix(), rotation.to_3x3())
    assert m.to_translation() == Vector((1, 2, 3))
    assert tuple(m.to_scale()) == pytest.approx((2, 3, 4))


# Of the two angle triples that give a rotation, to_euler returns the one of smaller magnitudes.
@pytest.mark.parametrize("order, angles, expected", [
    *[(order, (0.3, -0.7, 1.1), (0.3, -0.7, 1.1)) for order in ORDERS],
    ("XYZ", (-2.5, 1.2, 3.0), (0.641593, 1.941593, -0.141593)),
    ("XZY", (-2.5, 1.2, 3.0), (0.641593, -1.941593, 0.141593)),
    ("YXZ", (-2.5, 1.2, 3.0), (-0.641593, -1.941593, -0.141593)),
    ("YZX", (-2.5, 1.2, 3.0), (0.641593, -1.941593, 0.141593)),
    ("ZXY", (-2.5, 1.2, 3.0), (-0.641593, -1.941593, -0.141593)),
    ("ZYX", (-2.5, 1.2, 3.0), (0.641593, 1.941593, -0.141593)),
    ("XYZ", (2.9, -0.4, 1.7), (-0.241593, -2.741593, -1.441593)),
    ("YXZ", (2.9, -0.4, 1.7), (0.241593, 2.741593, -1.441593)),
])
def test_to_euler_in_every_order(order, angles, expected):
    back = Euler(angles, order).to_matrix().to_euler(order)
    assert back.order == order
    assert tuple(back) == approx(expected)
    assert close(back.to_matrix(), Euler(angles, order).to_matrix())


@pytest.mark.parametrize("rows, order, expected", [
    (((1, 2, 3), (4, 5, 6), (7, 8, 10)), "ZYX", (-0.5404195, 0.2517885, -1.0351510)),
    # gimbal lock: the last turn is zero
    (((0, 0, 1), (0, 1, 0), (-1, 0, 0)), "XYZ", (0.0, math.pi / 2, 0.0)),
    (((0, 0, 1), (0, 1, 0), (-1, 0, 0)), "YZX", (0.0, math.pi / 2, 0.0)),
    (((0, -1, 0), (1, 0, 0), (0, 0, 1)), "XZY", (0.0, 0.0, math.pi / 2)),
])
def test_to_euler_of_given_matrices(rows, order, expected):
    assert tuple(Matrix(rows).to_euler(order)) == approx(expected)


def test_to_euler_at_gimbal_lock_still_gives_the_rotation():
    rotation = Euler((0.4, math.pi / 2, -0.3), "XYZ").to_matrix()
    assert close(Euler(tuple(rotation.to_euler()), "XYZ").to_matrix(), rotation)


@pytest.mark.parametrize("order", ORDERS)
def test_quaternion_of_a_rotation_gives_the_rotation_back(order):
    rotation = Euler((2.9, -0.4, 1.7), order).to_matrix()
    q = rotation.to_quaternion()
    assert q.w >= 0 and sum(c * c for c in q) == pytest.approx(1.0)
    assert close(q.to_matrix(), rotation)


# An Euler's own quaternion is the product of its turns: w may be negative, unlike a matrix's.
@pytest.mark.parametrize("angles, order, expected", [
    ((0, 0, 4.0), "XYZ", (-0.4161468, 0.0, 0.0, 0.9092974)),
    ((0.3, -0.7, 1.1), "YXZ", (0.8186293, 0.2968915, -0.2156724, 0.4417997)),
    ((3, 2, -3), "ZXY", (-0.8345569, -0.0212505, 0.5418093, -0.0974979)),
])
def test_euler_to_quaternion(angles, order, expected):
    q = Euler(angles, order).to_quaternion()
    assert tuple(q) == approx(expected)
    assert close(q.to_matrix(), Euler(angles, order).to_matrix())
    assert Euler(angles, order).to_matrix().to_quaternion().w >= 0


def test_euler_order_names_the_turning_sequence():
    # "XZY": X first, then Z, then Y
    m = Euler((0.5, 0.6, 0.7), "XZY").to_matrix()
    rx = Euler((0.5, 0, 0)).to_matrix()
    ry = Euler((0, 0.6, 0)).to_matrix()
    rz = Euler((0, 0, 0.7)).to_matrix()
    assert close(m, ry @ rz @ rx)


def test_matrix_vector_products():
    m = Matrix.Translation((1, 2, 3))
    assert m @ Vector((1, 1, 1)) == Vector((2, 3, 4))
    assert m @ Vector((1, 1, 1, 1)) == Vector((2, 3, 4, 1))
    assert m.to_3x3() @ Vector((1, 1, 1)) == Vector((1, 1, 1))
    assert Matrix(((1, 2, 3), (4, 5, 6))) @ Vector((1, 1, 1)) == Vector((6, 15))
    assert Matrix.Identity(4)[2][2] == 1.0 and Matrix()[0][1] == 0.0
    with pytest.raises(TypeError):  # * is element-wise: a matrix and a vector have no such product
        m * Vector((1, 1, 1))


def test_matrix_products():
    a, b = Matrix(((1, 2), (3, 4))), Matrix(((5, 6), (7, 8)))
    assert a @ b == Matrix(((19, 22), (43, 50)))
    assert a * b == Matrix(((5, 12), (21, 32)))
    assert a * 2 == 2 * a == Matrix(((2, 4), (6, 8)))
    assert Matrix(((1, 2, 3), (4, 5, 6))) @ Matrix(((1, 2), (3, 4), (5, 6))) == Matrix(((22, 28), (49, 64)))


@pytest.mark.parametrize("rows, expected3, expected4", [
    (((1, 2), (3, 4)), ((1, 2, 0), (3, 4, 0), (0, 0, 1)),
     ((1, 2, 0, 0), (3, 4, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1))),
    (((1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12)), ((1, 2, 3), (5, 6, 7), (9, 10, 11)),
     ((1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12), (0, 0, 0, 1))),
    (((1, 2, 3), (4, 5, 6), (7, 8, 9), (1, 1, 1)), ((1, 2, 3), (4, 5, 6), (7, 8, 9)),
     ((1, 2, 3, 0), (4, 5, 6, 0), (7, 8, 9, 0), (1, 1, 1, 1))),
])
def test_resizing_keeps_the_top_left_corner_in_an_identity(rows, expected3, expected4):
    assert Matrix(rows).to_3x3() == Matrix(expected3)
    assert Matrix(rows).to_4x4() == Matrix(expected4)


@pytest.mark.parametrize("rows, expected", [
    (((2, 0, 0, 0), (0, 0, -3, 0), (0, 4, 0, 0), (0, 0, 0, 1)), (2, 4, 3)),
    # a mirror: the host gives all three lengths negative
    (((-2, 0, 0, 0), (0, 3, 0, 0), (0, 0, 4, 0), (0, 0, 0, 1)), (-2, -3, -4)),
    (((-1, 0, 0, 5), (0, 2, 0, 6), (0, 0, 3, 7)), (-1, -2, -3)),
    (((1, 2, 3), (4, 5, 6), (7, 8, 10), (1, 1, 1)), (-8.124039, -9.643651, -12.041595)),
])
def test_to_scale(rows, expected):
    assert tuple(Matrix(rows).to_scale()) == pytest.approx(expected)


def test_translations():
    assert Matrix.Translation((1, 2, 3, 4))[3] == Vector((0, 0, 0, 4))
    assert Matrix(((1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12))).to_translation() == Vector((4, 8, 12))
    m = Matrix()
    m.translation = (4, 5, 6)
    assert m.translation == Vector((4, 5, 6)) and m[2][3] == 6.0


def test_rows_alias_the_matrix():
    m = Matrix(((1, 2), (3, 4)))
    row = m[0]
    row[0] = 9
    m[1] = (7, 8)
    assert m == Matrix(((9, 2), (7, 8))) and row == Vector((9, 2))
    assert m[-1] == Vector((7, 8)) and m[0:2] == (Vector((9, 2)), Vector((7, 8)))


def test_vector_operations():
    a, b = Vector((3, 4, 0)), Vector((0, 2, 0))
    assert a + b == Vector((3, 6, 0)) and a - b == Vector((3, 2, 0)) and -a == Vector((-3, -4, 0))
    assert a * 2 == 2 * a == Vector((6, 8, 0)) and a / 2 == Vector((1.5, 2, 0))
    assert a * b == Vector((0, 8, 0))
    assert a.length == 5 and a.normalized() == Vector((0.6, 0.8, 0))
    assert Vector((0, 0, 0)).normalized() == Vector((0, 0, 0))
    assert a.dot(b) == 8 and a.project(b) == Vector((0, 4, 0)) and a.reflect(b) == Vector((3, -4, 0))
    assert a.cross(b) == Vector((0, 0, 6))
    with pytest.raises(ZeroDivisionError):
        a / 0


@pytest.mark.parametrize("value, change", [
    (Vector((1, 2, 3)), lambda v: v.__setitem__(0, 9)),
    (Matrix(((1, 2), (3, 4))), lambda m: m[0].__setitem__(0, 9)),
    (Euler((1, 2, 3), "ZXY"), lambda e: setattr(e, "order", "XYZ")),
    (Quaternion((1, 2, 3, 4)), lambda q: setattr(q, "w", 9)),
])
def test_copies_are_equal_and_apart(value, change):
    copy = value.copy()
    assert copy == value and copy is not value and type(copy) is type(value)
    change(copy)
    assert copy != value


def test_normalize_works_in_place():
    v = Vector((0, 3, 4))
    assert v.normalize() is None and v == Vector((0, 0.6, 0.8))
    assert +v == v and +v is not v


@pytest.mark.parametrize("expression, expected", [
    (lambda: Vector((0.1, 1, 1)).length_squared, 2.010000000707805),
    (lambda: Vector((0.1, 1, 1)).dot((0.1, 2, 3)), 5.010000000707805),
    (lambda: Vector((1, 2, 3)).dot((1, 2, 3, 4)), 14.0),  # a longer other is cut to size
    (lambda: Vector((0.1, 2)).cross((4, 5)), -7.5),  # two dimensions: a number
    (lambda: Vector((3, 4)).length, 5.0),
])
def test_vector_numbers(expression, expected):
    assert expression() == pytest.approx(expected, rel=1e-12)


@pytest.mark.parametrize("expression, expected", [
    (lambda: Vector((1e-20, 0, 0)).normalized(), (0, 0, 0)),  # too short to have a direction
    (lambda: Vector((1e-17, 0, 0)).normalized(), (1, 0, 0)),
    (lambda: Vector((1, 0, 0)).reflect((1, 1, 0)), (0, -1, 0)),
    (lambda: Vector((1, 2, 3)).reflect((0, 0, 0)), (1, 2, 3)),
    (lambda: Vector((1, 2)).reflect((0, 1)), (1, -2)),
    (lambda: Quaternion((0.3, -1.2, 2.0)), (0.384807, 0.1177495, -0.470998, 0.7849966)),  # a rotation vector
    (lambda: Quaternion((0, 0, 0)), (1, 0, 0, 0)),
    (lambda: Quaternion((2, 1, 0, 0)).to_matrix()[1], (0, -1, -4)),
])
def test_vector_results(expression, expected):
    assert tuple(expression()) == approx(expected)


def test_projecting_onto_zero_gives_no_number():
    assert all(math.isnan(v) for v in Vector((3, 4, 0)).project((0, 0, 0)))


@pytest.mark.parametrize("make, read, expected", [
    (lambda: Vector((0.1, 0, 0)), lambda v: v.x, 0.10000000149011612),
    (lambda: Euler((0.1, 0, 0)), lambda e: e.x, 0.10000000149011612),
    (lambda: Quaternion((0.1, 0, 0, 0)), lambda q: q.w, 0.10000000149011612),
    (lambda: Matrix(((0.1, 0), (0, 1))), lambda m: m[0][0], 0.10000000149011612),
    (lambda: Vector((1e39, -1e39, 1e300)), tuple, (math.inf, -math.inf, math.inf)),
    (lambda: Vector((1, 2, 3)) * 1e39, tuple, (math.inf, math.inf, math.inf)),
    (lambda: (lambda e: (setattr(e, "y", 0.1), e)[1])(Euler()), lambda e: e.y, 0.10000000149011612),
    (lambda: -Vector((0, 0, 0)), lambda v: tuple(math.copysign(1, c) for c in v), (-1, -1, -1)),
])
def test_values_are_stored_in_single_precision(make, read, expected):
    assert read(make()) == expected


@pytest.mark.parametrize("a, b, equal", [
    (Vector((1, 2, 3)), Vector((1, 2, 3.0000001)), True),  # equal once narrowed
    (Vector((1, 2, 3)), Vector((1, 2, 3, 0)), False),
    (Vector((1, 2, 3)), (1, 2, 3), False),
    (Vector((1, 2, 3)), [1, 2, 3], False),
    (Euler((1, 2, 3), "XYZ"), Euler((1, 2, 3), "ZYX"), False),
    (Euler((1, 2, 3)), (1, 2, 3), False),
    (Euler(), Vector(), False),
    (Quaternion(), (1, 0, 0, 0), False),
    (Matrix.Identity(2), ((1, 0), (0, 1)), False),
    (Matrix.Identity(2), Matrix.Identity(3), False),
])
def test_only_values_of_one_class_compare_equal(a, b, equal):
    assert (a == b) is equal and (b == a) is equal and (a != b) is not equal


@pytest.mark.parametrize("value, text, form", [
    (Vector((1, 0.1, 3)), repr, "Vector((1.0, 0.10000000149011612, 3.0))"),
    (Vector((1, -0.1, 3, 1e10)), str, "<Vector (1.0000, -0.1000, 3.0000, 10000000000.0000)>"),
    (Vector((math.nan, math.inf)), repr, "Vector((nan, inf))"),
    (Euler((1, 2, 0.1), "ZYX"), repr, "Euler((1.0, 2.0, 0.10000000149011612), 'ZYX')"),
    (Euler((1, 2, 0.1), "ZYX"), str, "<Euler (x=1.0000, y=2.0000, z=0.1000), order='ZYX'>"),
    (Quaternion((1, 0.1, 0, 0)), repr, "Quaternion((1.0, 0.10000000149011612, 0.0, 0.0))"),
    (Quaternion((1, 0.1, 0, 0)), str, "<Quaternion (w=1.0000, x=0.1000, y=0.0000, z=0.0000)>"),
    (Matrix(((1, -2.5, 3), (100, 6, 1))), repr, "Matrix(((1.0, -2.5, 3.0),\n        (100.0, 6.0, 1.0)))"),
    (Matrix(((1, -2.5, 3, 4), (5, 6, 7, 8), (9, 10, -11.25, 12), (13, 14, 15, 16))), str,
     "<Matrix 4x4 ( 1.0000, -2.5000,   3.0000,  4.0000)\n"
     "            ( 5.0000,  6.0000,   7.0000,  8.0000)\n"
     "            ( 9.0000, 10.0000, -11.2500, 12.0000)\n"
     "            (13.0000, 14.0000,  15.0000, 16.0000)>"),
    (Matrix(((math.nan, math.inf), (-1e10, 6))), str,
     "<Matrix 2x2 (              nan,    inf)\n            (-10000000000.0000, 6.0000)>"),
    (Matrix(((1, 2, 3), (4, 5, 6), (7, 8, 9), (1, 1, 1))), str,
     "<Matrix 4x3 (1.0000, 2.0000, 3.0000)\n            (4.0000, 5.0000, 6.0000)\n"
     "            (7.0000, 8.0000, 9.0000)\n            (1.0000, 1.0000, 1.0000)>"),
])
def test_text_forms(value, text, form):
    assert text(value) == form


def test_repr_reads_back():
    for value in (Vector((0.1, -2, 1e-8)), Euler((0.1, 2, 3), "YZX"), Quaternion((0.5, 0.1, 0.2, 0.3)),
                  Matrix(((0.1, 2, 3), (4, 5, 6), (7, 8, 9.5)))):
        assert eval(repr(value)) == value


@pytest.mark.parametrize("expression, error", [
    (lambda: Vector((1,)), ValueError),
    (lambda: Vector(5), TypeError),
    (lambda: Vector(None), TypeError),
    (lambda: Vector((1, "a", 3)), TypeError),
    (lambda: Vector((10**400, 0, 0)), TypeError),
    (lambda: Vector((1, 2, 3)).w, AttributeError),
    (lambda: setattr(Vector((1, 2)), "z", 1), AttributeError),
    (lambda: setattr(Vector((1, 2)), "x", "a"), TypeError),
    (lambda: Vector((1, 2, 3))[3], IndexError),
    (lambda: Vector((1, 2)).__setitem__(5, 1), IndexError),
    (lambda: Vector((1, 2, 3))[::-1], IndexError),
    (lambda: Vector((1, 2, 3)) + (1, 2, 3), AttributeError),
    (lambda: (1, 2, 3) + Vector((1, 2, 3)), AttributeError),
    (lambda: Vector((1, 2, 3)) - Vector((1, 2)), AttributeError),
    (lambda: Vector((1, 2, 3)) * "a", TypeError),
    (lambda: Vector((1, 2, 3)) / "a", TypeError),
    (lambda: Vector((1, 2, 3)) / False, ZeroDivisionError),
    (lambda: Vector((1, 2, 3)).dot((1, 2)), ValueError),
    (lambda: Vector((1, 2, 3)).dot("abc"), TypeError),
    (lambda: Vector((1, 2, 3, 4)).cross((1, 2, 3, 4)), ValueError),
    (lambda: Vector((1, 2, 3)).cross((1, 2)), ValueError),
    (lambda: Vector((1, 2, 3)).project((1, 2)), ValueError),
    (lambda: hash(Vector()), TypeError),
    (lambda: Matrix(None), TypeError),
    (lambda: Matrix(((1,),)), TypeError),
    (lambda: Matrix([(1,) * 5] * 5), TypeError),
    (lambda: Matrix(((1, 2), (1, 2, 3))), TypeError),
    (lambda: Matrix.Identity(5), RuntimeError),
    (lambda: Matrix.Identity("a"), TypeError),
    (lambda: Matrix.Translation((1, 2)), ValueError),
    (lambda: Matrix.Translation("abc"), TypeError),
    (lambda: Matrix()[5], IndexError),
    (lambda: Matrix().__setitem__(0, "abcd"), TypeError),
    (lambda: Matrix(((1, 2), (3, 4))).__setitem__(0, (5, 6, 7)), ValueError),
    (lambda: Matrix.Identity(3).translation, AttributeError),
    (lambda: setattr(Matrix(), "translation", (1, 2)), ValueError),
    (lambda: Matrix.Identity(3).to_translation(), ValueError),
    (lambda: Matrix.Identity(2).to_scale(), ValueError),
    (lambda: Matrix(((1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12))).to_euler(), ValueError),
    (lambda: Matrix.Identity(2).to_quaternion(), ValueError),
    (lambda: Matrix().to_euler("XXY"), ValueError),
    (lambda: Matrix().to_euler(5), TypeError),
    (lambda: Matrix.Identity(3) @ Matrix.Identity(4), ValueError),
    (lambda: Matrix.Identity(3) * Matrix.Identity(4), ValueError),
    (lambda: Matrix.Identity(3) @ Vector((1, 1)), ValueError),
    (lambda: Matrix.Identity(4) @ Vector((1, 2)), ValueError),
    (lambda: Matrix.Identity(3) @ (1, 1, 1), TypeError),
    (lambda: Vector((1, 2, 3)) * Matrix.Identity(3), TypeError),
    (lambda: Matrix.Identity(3) * "a", TypeError),
    (lambda: Euler((0, 0, 0), "XXY"), ValueError),
    (lambda: Euler((0, 0, 0), "xyz"), ValueError),
    (lambda: Euler((1, 2, 3), 5), TypeError),
    (lambda: Euler((0, 0)), ValueError),
    (lambda: setattr(Euler(), "order", "ABC"), ValueError),
    (lambda: setattr(Euler(), "order", 5), TypeError),
    (lambda: Euler()[3], IndexError),
    (lambda: Quaternion((1, 0)), ValueError),
    (lambda: Quaternion((1, 2, 3, 4, 5)), ValueError),
    (lambda: Quaternion("abcd"), TypeError),
    (lambda: setattr(Quaternion(), "x", "a"), TypeError),
])
def test_refusals(expression, error):
    with pytest.raises(error):
        expression()
