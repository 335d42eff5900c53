"""The host math stand-in that the system's tests lean on: rotations, decompositions, products."""

import math

import pytest
from mathutils import Euler, Matrix, Quaternion, Vector


def close(a, b, tolerance=1e-9):
    return all(x == pytest.approx(y, abs=tolerance) for ra, rb in zip(a, b) for x, y in zip(ra, rb))


@pytest.mark.parametrize("angles", [(0.3, -0.7, 1.1), (-2.5, 1.2, 3.0), (0.0, 0.0, 0.0)])
def test_to_euler_inverts_an_xyz_rotation_with_scale_and_translation(angles):
    rotation = Euler(angles, "XYZ").to_matrix().to_4x4()
    m = Matrix.Translation((1, 2, 3)) @ rotation @ Matrix(((2, 0, 0, 0), (0, 3, 0, 0), (0, 0, 4, 0), (0, 0, 0, 1)))
    back = m.to_euler()
    assert back.order == "XYZ"
    assert close(Euler(tuple(back), "XYZ").to_matrix(), rotation.to_3x3())
    assert m.to_translation() == Vector((1, 2, 3))
    assert tuple(m.to_scale()) == pytest.approx((2, 3, 4))


def test_to_euler_at_gimbal_lock_still_gives_the_rotation():
    rotation = Euler((0.4, math.pi / 2, -0.3), "XYZ").to_matrix()
    assert close(Euler(tuple(rotation.to_euler()), "XYZ").to_matrix(), rotation)


@pytest.mark.parametrize("order", ["XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"])
def test_quaternion_of_a_rotation_gives_the_rotation_back(order):
    rotation = Euler((2.9, -0.4, 1.7), order).to_matrix()
    q = rotation.to_quaternion()
    assert q.w >= 0 and sum(c * c for c in q) == pytest.approx(1.0)
    assert close(q.to_matrix(), rotation)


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
    assert m * Vector((1, 1, 1)) == Vector((2, 3, 4))
    assert m.to_3x3() @ Vector((1, 1, 1)) == Vector((1, 1, 1))
    assert Matrix.Identity(4)[2][2] == 1.0 and Matrix()[0][1] == 0.0


def test_vector_operations():
    a, b = Vector((3, 4, 0)), Vector((0, 2, 0))
    assert a + b == Vector((3, 6, 0)) and a - b == Vector((3, 2, 0)) and -a == Vector((-3, -4, 0))
    assert a * 2 == 2 * a == Vector((6, 8, 0)) and a / 2 == Vector((1.5, 2, 0))
    assert a.length == 5 and a.normalized() == Vector((0.6, 0.8, 0))
    assert Vector((0, 0, 0)).normalized() == Vector((0, 0, 0))
    assert a.dot(b) == 8 and a.project(b) == Vector((0, 4, 0)) and a.reflect(b) == Vector((3, -4, 0))
    assert a.cross(b) == Vector((0, 0, 6))
    with pytest.raises(ZeroDivisionError):
        a / 0


def test_refusals():
    with pytest.raises(ValueError):
        Euler((0, 0, 0), "XXY")
    with pytest.raises(ValueError):
        Quaternion((1, 0, 0))
    with pytest.raises(ValueError):
        Matrix.Identity(3).translation
    with pytest.raises(ValueError):
        Matrix.Identity(4).to_euler("ZYX")
