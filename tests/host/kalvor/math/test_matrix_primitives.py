"""kalvor.math.matrix through the addresses its binders get, checked against the host's matrices."""

import math
import struct

import pytest
from mathutils import Euler, Matrix, Vector

import _kvtest

ORDERS = ["XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"]
ANGLES = (0.3, -0.7, 1.1)


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def call(name, *args):
    return _kvtest.matrixCall(name, *args)


def rows(matrix):
    return tuple(tuple(row) for row in matrix)


def close(a, b, tolerance=1e-6):
    return all(x == pytest.approx(y, abs=tolerance) for ra, rb in zip(a, b) for x, y in zip(ra, rb))


M = ((1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12), (0, 0, 0, 1))
N = ((2, 0, 1, -1), (0, 3, 0, 2), (1, 1, 1, 3), (0, 0, 0, 1))
IDENTITY4 = rows(Matrix.Identity(4))


def test_declarations():
    import kalvor.math.matrix as module

    def both(text):
        return [text.format("Matrix3"), text.format("Matrix4")]

    expected = {
        "setIdentityMatrix": ["void (Matrix4 *)"],
        "multMatrix4": ["void (Matrix4 *, Matrix4 *, Matrix4 *)"],
        "multMatrix3Parts": ["void (Matrix4 *, Matrix4 *, Matrix4 *, int)"],
        "mult3xMatrix_Reversed": ["void (Matrix3 *, Matrix3 *, Matrix3 *, Matrix3 *)"],
        "convertMatrix3ToMatrix4": ["void (Matrix4 *, Matrix3 *)"],
        "setScaleMatrix": ["void (Matrix4 *, Vector3 *)"],
        "setShiftMatrix": ["void (Matrix4 *, Vector3 *)"],
        "setRotationMatrix": both("void ({} *, Euler3 *)"),
        "setRotationXMatrix": both("void ({} *, float)"),
        "setRotationYMatrix": both("void ({} *, float)"),
        "setRotationZMatrix": both("void ({} *, float)"),
        "transformVec3AsDirection": ["void (Vector3 *, Vector3 *, Matrix4 *)"],
        "transformVec3AsPoint": ["void (Vector3 *, Vector3 *, Matrix4 *)"],
        "transformVec3AsPoint_InPlace": ["void (Vector3 *, Matrix4 *)"],
        "transformVec3AsDirection_InPlace": both("void (Vector3 *, {} *)"),
        "normalizeMatrix_3x3_Part": both("void ({0} *, {0} *)"),
        "setComposedMatrix": ["void (Matrix4 *, Vector3 *, Euler3 *, Vector3 *)"],
    }
    published = _kvtest.publishedForms(module)
    assert published == expected


@pytest.mark.parametrize("size", [3, 4])
@pytest.mark.parametrize("order", ORDERS)
def test_rotation_follows_the_euler_order_codes_of_the_conversion(order, size):
    fields, error = _kvtest.conversionTrySet("Euler3", Euler(ANGLES, order))
    assert error is None
    result = call("setRotationMatrix", fields, size)
    expected = Euler([f32(a) for a in ANGLES], order).to_matrix()
    if size == 4:
        expected = expected.to_4x4()
    assert close(result, rows(expected))
    if size == 4:
        assert [row[3] for row in result] == [0, 0, 0, 1] and result[3] == (0, 0, 0, 1)


def test_order_0_is_rz_ry_rx_to_the_bit():
    rx, ry, rz = (call(f"setRotation{axis}Matrix", angle, 3) for axis, angle in zip("XYZ", ANGLES))
    assert call("setRotationMatrix", ANGLES + (0,), 3) == call("mult3xMatrix_Reversed", rx, ry, rz)


@pytest.mark.parametrize("code", [6, -1, 100])
def test_unknown_order_codes_rotate_as_order_0(code):
    assert call("setRotationMatrix", ANGLES + (code,), 4) == call("setRotationMatrix", ANGLES + (0,), 4)


@pytest.mark.parametrize("axis, source, target", [
    ("X", (0, 1, 0), (0, 0, 1)), ("Y", (0, 0, 1), (1, 0, 0)), ("Z", (1, 0, 0), (0, 1, 0)),
])
def test_axis_rotations_are_right_handed(axis, source, target):
    turned = call(f"setRotation{axis}Matrix", math.pi / 2, 3)
    result = call("transformVec3AsDirection_InPlace", source, turned)
    assert result == pytest.approx(target, abs=1e-7)


@pytest.mark.parametrize("axis", "XYZ")
def test_the_matrix4_axis_form_is_the_widened_matrix3_form(axis):
    three = call(f"setRotation{axis}Matrix", 0.8, 3)
    assert call(f"setRotation{axis}Matrix", 0.8, 4) == call("convertMatrix3ToMatrix4", three)


def test_products_agree_with_the_host():
    assert call("multMatrix4", M, N) == rows(Matrix(M) @ Matrix(N))
    a, b, c = ((1, 2, 0), (0, 1, 0), (0, 0, 2)), ((0, 1, 0), (1, 0, 0), (0, 0, 1)), ((3, 0, 0), (0, 1, 1), (0, 0, 1))
    assert call("mult3xMatrix_Reversed", a, b, c) == rows(Matrix(c) @ Matrix(b) @ Matrix(a))


@pytest.mark.parametrize("keepFirst, translation", [(1, (4, 8, 12)), (0, (-1, 2, 3))])
def test_mult_3x3_parts_keeps_one_translation(keepFirst, translation):
    result = call("multMatrix3Parts", M, N, keepFirst)
    block = rows(Matrix(M).to_3x3() @ Matrix(N).to_3x3())
    assert tuple(row[:3] for row in result[:3]) == block
    assert tuple(row[3] for row in result[:3]) == translation
    assert result[3] == (0, 0, 0, 1)


def test_identity_scale_and_shift():
    assert call("setIdentityMatrix") == IDENTITY4
    assert call("setScaleMatrix", (2, 3, 4)) == ((2, 0, 0, 0), (0, 3, 0, 0), (0, 0, 4, 0), (0, 0, 0, 1))
    assert call("setShiftMatrix", (2, 3, 4)) == rows(Matrix.Translation((2, 3, 4)))
    assert call("convertMatrix3ToMatrix4", ((1, 2, 3), (4, 5, 6), (7, 8, 9))) == (
        (1, 2, 3, 0), (4, 5, 6, 0), (7, 8, 9, 0), (0, 0, 0, 1))


def test_transforms_as_point_and_direction():
    v = (1, -1, 2)
    point = tuple(Matrix(M) @ Vector(v))
    direction = tuple(Matrix(M).to_3x3() @ Vector(v))
    assert call("transformVec3AsPoint", v, M) == point
    assert call("transformVec3AsPoint_InPlace", v, M) == point
    assert call("transformVec3AsDirection", v, M) == direction
    assert call("transformVec3AsDirection_InPlace", v, M) == direction
    assert call("transformVec3AsDirection_InPlace", v, rows(Matrix(M).to_3x3())) == direction


def test_normalize_3x3_part_removes_a_positive_scale():
    rotation = call("setRotationMatrix", ANGLES + (3,), 4)
    scaled = call("multMatrix4", rotation, call("setScaleMatrix", (2, 0.5, 3)))
    shifted = call("multMatrix4", call("setShiftMatrix", (7, 8, 9)), scaled)
    result = call("normalizeMatrix_3x3_Part", shifted)
    assert close(result, tuple(r[:3] + (t,) for r, t in zip(rotation, (7, 8, 9, 1))))
    three = call("normalizeMatrix_3x3_Part", tuple(row[:3] for row in scaled[:3]))
    assert close(three, tuple(row[:3] for row in rotation[:3]))


def test_normalize_3x3_part_leaves_a_zero_axis_zero():
    assert call("normalizeMatrix_3x3_Part", ((0, 3, 0), (0, 0, 0), (0, 4, 2))) == (
        (0, 0.6000000238418579, 0), (0, 0, 0), (0, 0.800000011920929, 1))


def test_composed_matrix_is_translation_rotation_scale():
    translation, scale = (1, 2, 3), (2, 3, 0.5)
    for code, order in enumerate(ORDERS):
        expected = (Matrix.Translation(translation) @ Euler(ANGLES, order).to_matrix().to_4x4()
                    @ Matrix(((2, 0, 0, 0), (0, 3, 0, 0), (0, 0, 0.5, 0), (0, 0, 0, 1))))
        assert close(call("setComposedMatrix", translation, ANGLES + (code,), scale), rows(expected))
