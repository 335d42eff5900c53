"""kalvor.math.orientation_forms: matrices to Euler rotations (order XYZ) and quaternions."""

import math
import random
import struct

import mathutils
import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import (EulerList, FloatList, Matrix4x4List,
                                                     QuaternionList)
from kalvor.math.orientation_forms import matrix4x4ListToEulerList, matrix4x4ListToQuaternionList

NAN = float("nan")
INF = float("inf")
MATRIX_LIST = "kalvor.data_structures.lists.core_lists.Matrix4x4List"


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def next_f32(x):
    """The next single value above a positive single x."""
    return struct.unpack("f", struct.pack("I", struct.unpack("I", struct.pack("f", x))[0] + 1))[0]


def type_name(value):
    kind = type(value)
    return kind.__name__ if kind.__module__ == "builtins" else f"{kind.__module__}.{kind.__name__}"


def transform(rows3, translation=(0, 0, 0)):
    """A 4x4 transform (rows) from a 3x3 block and a translation."""
    return [list(rows3[i]) + [translation[i]] for i in range(3)] + [[0, 0, 0, 1]]


def diagonal(a, b, c):
    return transform([[a, 0, 0], [0, b, 0], [0, 0, c]])


IDENTITY = diagonal(1, 1, 1)
ROTATE_X_90 = transform([[1, 0, 0], [0, 0, -1], [0, 1, 0]])
ROTATE_Y_90 = transform([[0, 0, 1], [0, 1, 0], [-1, 0, 0]])
ROTATE_Z_90 = transform([[0, -1, 0], [1, 0, 0], [0, 0, 1]])
ROTATE_X_180 = diagonal(1, -1, -1)
PI_HALF = f32(math.pi / 2)
PI = f32(math.pi)


def eulers(*matrices, isNormalized=False):
    result = matrix4x4ListToEulerList(Matrix4x4List.fromValues(matrices), isNormalized)
    return [(e.x, e.y, e.z, e.order) for e in result]


def quaternions(*matrices, isNormalized=False):
    result = matrix4x4ListToQuaternionList(Matrix4x4List.fromValues(matrices), isNormalized)
    return [tuple(q) for q in result]


def rotation(x, y, z, order="XYZ"):
    return mathutils.Euler((x, y, z), order).to_matrix()


def scaled(rows3, sx, sy, sz):
    """rows3 · diag(sx, sy, sz): the rotation after a scale."""
    return [[row[0] * sx, row[1] * sy, row[2] * sz] for row in rows3]


class TestEulerForm:
    @pytest.mark.parametrize("matrix, expected", [
        (IDENTITY, (0, 0, 0)),
        # The second solution (-pi/2, -pi, -pi) has the larger sum.
        (ROTATE_X_90, (PI_HALF, 0, 0)),
        (ROTATE_Z_90, (0, 0, PI_HALF)),
        # cos y = 0: the gimbal branch puts all of x + z into x.
        (ROTATE_Y_90, (0, PI_HALF, 0)),
        (ROTATE_X_180, (PI, 0, 0)),
    ])
    def test_exact_rotations(self, matrix, expected):
        [(x, y, z, order)] = eulers(matrix)
        assert (x, y, z) == expected
        assert order == "XYZ"

    def test_the_right_angle_about_x_is_pi_half_rounded_to_single(self):
        [(x, _, _, _)] = eulers(ROTATE_X_90)
        assert x == 1.5707963705062866

    @pytest.mark.parametrize("a11, gimbal", [(1e-6, True), (2e-6, False)])
    def test_the_gimbal_branch_starts_at_a_rounded_cos_y_of_1e_minus_6(self, a11, gimbal):
        # a22/a23 and a32/a33 disagree, so the branch shows in x; f32(1e-6) is just below 1e-6.
        matrix = transform([[a11, 0, 0], [0, 1, 0], [0, 1, 0]])
        [(x, _, _, _)] = eulers(matrix, isNormalized=True)
        assert x == (0.0 if gimbal else PI_HALF)

    def test_a_zero_matrix_taken_as_normalized_gives_zero_angles(self):
        assert eulers(diagonal(0, 0, 0), isNormalized=True) == [(0, 0, 0, "XYZ")]

    def test_angles_below_a_right_angle_come_back(self):
        rng = random.Random(8)
        for _ in range(200):
            angles = tuple(rng.uniform(-1.5, 1.5) for _ in range(3))
            [(x, y, z, _)] = eulers(transform(rotation(*angles)))
            assert (x, y, z) == pytest.approx(angles, abs=2e-5)

    def test_any_angles_give_back_the_same_rotation_with_the_smaller_angles(self):
        rng = random.Random(11)
        for _ in range(200):
            angles = tuple(rng.uniform(-3, 3) for _ in range(3))
            r = rotation(*angles)
            [(x, y, z, _)] = eulers(transform(r))
            assert abs(x) + abs(y) + abs(z) <= sum(map(abs, angles)) + 1e-5
            back = rotation(x, y, z)
            for i in range(3):
                assert list(back[i]) == pytest.approx(list(r[i]), abs=1e-5)

    def test_scale_is_removed_unless_the_matrix_is_declared_normalized(self):
        r = rotation(0.3, -0.4, 1.1)
        s = transform(scaled(r, 2, 0.5, 3))
        [plain] = eulers(transform(r))
        [unscaled] = eulers(s)
        assert unscaled[:3] == pytest.approx(plain[:3], abs=1e-6)
        [taken_as_is] = eulers(s, isNormalized=True)
        assert taken_as_is[:3] != pytest.approx(plain[:3], abs=1e-3)

    def test_nan_flows_through(self):
        [(x, y, z, _)] = eulers(transform([[NAN, 0, 0], [0, 1, 0], [0, 0, 1]]))
        assert any(math.isnan(v) for v in (x, y, z))


class TestQuaternionForm:
    @pytest.mark.parametrize("matrix, expected", [
        (IDENTITY, (1, 0, 0, 0)),
        # trace 0: the branches of the largest diagonal element
        (diagonal(1, -1, -1), (0, 1, 0, 0)),
        (diagonal(-1, 1, -1), (0, 0, 1, 0)),
        (diagonal(-1, -1, 1), (0, 0, 0, 1)),
    ])
    def test_exact_rotations(self, matrix, expected):
        assert quaternions(matrix) == [expected]

    def test_the_trace_branch(self):
        [(w, x, y, z)] = quaternions(ROTATE_X_90)
        s = f32(math.sqrt(f32(0.5)))
        assert (w, y, z) == (s, 0, 0)
        assert x == f32(2 * f32(1 / (4 * s)))

    @pytest.mark.parametrize("a22, trace_branch", [
        (4 * f32(1e-4), False),                      # trace exactly f32(1e-4), below 1e-4
        (next_f32(4 * f32(1e-4)), True),             # the next single value
    ])
    def test_the_trace_branch_needs_a_rounded_trace_above_1e_minus_4(self, a22, trace_branch):
        [(w, _, y, _)] = quaternions(diagonal(-1, a22, 0), isNormalized=True)
        if trace_branch:
            assert w == pytest.approx(0.01, rel=1e-3) and y == 0
        else:
            assert w == 0 and y > 0.7

    def test_equal_diagonal_elements_fall_to_the_later_branch(self):
        # a11 == a22 > a33: not the a11 branch; a22 > a33 takes the y branch.
        [(w, x, y, z)] = quaternions(diagonal(0.5, 0.5, -2), isNormalized=True)
        assert y == f32(0.25 * f32(2 * math.sqrt(3.0)))
        assert (w, x, z) == (0, 0, 0)

    def test_a_zero_matrix_taken_as_normalized_takes_the_trace_branch(self):
        assert quaternions(diagonal(0, 0, 0), isNormalized=True) == [(0.5, 0, 0, 0)]

    def test_degenerate_matrices_do_not_fail(self):
        result = quaternions(diagonal(NAN, 1, 1), diagonal(INF, -INF, 0), diagonal(-INF, -INF, -INF),
                             isNormalized=True)
        assert len(result) == 3

    def test_random_rotations_agree_with_the_host(self):
        # Near the trace threshold the trace cancels to a few 1e-4, so single-precision input
        # error grows by that much: the tolerance is for that, the exact cases are above.
        rng = random.Random(9)
        for _ in range(200):
            r = rotation(rng.uniform(-3, 3), rng.uniform(-3, 3), rng.uniform(-3, 3))
            expected = r.to_quaternion()
            [q] = quaternions(transform(scaled(r, 2, 3, 0.5)))
            sign = 1 if q[0] * expected[0] + q[1] * expected[1] + q[2] * expected[2] + q[3] * expected[3] > 0 else -1
            assert [sign * v for v in q] == pytest.approx(list(expected), abs=5e-4)


class TestListFunctions:
    @pytest.mark.parametrize("function, result_class", [
        (matrix4x4ListToEulerList, EulerList), (matrix4x4ListToQuaternionList, QuaternionList)])
    def test_an_empty_list_gives_an_empty_result(self, function, result_class):
        result = function(Matrix4x4List())
        assert type(result) is result_class and len(result) == 0

    @pytest.mark.parametrize("function", [matrix4x4ListToEulerList, matrix4x4ListToQuaternionList])
    @pytest.mark.parametrize("bad", [None, FloatList(), [IDENTITY], "matrices"])
    def test_anything_but_a_matrix_list_is_a_type_error(self, function, bad):
        with pytest.raises(TypeError, match=rf"^Argument 'matrices' has incorrect type "
                                            rf"\(expected {MATRIX_LIST}, got {type_name(bad)}\)$"):
            function(bad)

    @pytest.mark.parametrize("function", [matrix4x4ListToEulerList, matrix4x4ListToQuaternionList])
    def test_arguments_by_keyword_truth_and_count(self, function):
        matrices = Matrix4x4List.fromValues([transform(scaled(rotation(0.1, 0.2, 0.3), 2, 1, 0.5))])
        normalized = list(function(matrices, True))
        assert list(function(matrices=matrices, isNormalized=[1])) == normalized
        assert list(function(matrices, None)) == list(function(matrices))
        assert normalized != list(function(matrices))

        class Truthless:
            def __bool__(self):
                raise RuntimeError("no truth")
        with pytest.raises(RuntimeError, match="no truth"):
            function(matrices, Truthless())
        with pytest.raises(TypeError):
            function(matrices, True, True)
        with pytest.raises(TypeError):
            function()
        with pytest.raises(TypeError):
            function(matrices, normalized=True)

    @pytest.mark.parametrize("function", [matrix4x4ListToEulerList, matrix4x4ListToQuaternionList])
    def test_a_subclass_is_accepted_and_the_matrices_stay_as_they_were(self, function):
        class Matrices(Matrix4x4List):
            pass
        matrices = Matrices.fromValues([transform(scaled(rotation(0.5, 0, 0), 3, 1, 1), (1, 2, 3))] * 3)
        before = bytes(matrices.getMemoryView())
        assert len(function(matrices)) == 3
        assert bytes(matrices.getMemoryView()) == before


    @pytest.mark.parametrize("function", [matrix4x4ListToEulerList, matrix4x4ListToQuaternionList])
    @pytest.mark.parametrize("grow", [True, False])
    def test_a_flag_whose_truth_resizes_the_matrices_is_safe(self, function, grow):
        matrices = Matrix4x4List.fromValues([IDENTITY] * 4)

        class Flag:
            def __bool__(self):
                if grow:
                    matrices.extend([IDENTITY] * 5000)
                else:
                    matrices.clear()
                return False
        assert len(function(matrices, Flag())) == (5004 if grow else 0)


class TestNativeMatrixToEuler:
    @pytest.mark.parametrize("form", [3, 4])
    def test_both_forms_remove_scale_and_write_order_zero(self, form):
        r = rotation(0.3, -0.4, 1.1)
        matrices = Matrix4x4List.fromValues([transform(r), transform(scaled(r, 2, 0.5, 3), (5, 6, 7))])
        plain, unscaled = [(e.x, e.y, e.z, e.order) for e in _kvtest.orientationMatrixToEuler(matrices, form)]
        assert plain[:3] == pytest.approx((0.3, -0.4, 1.1), abs=1e-6)
        assert unscaled[:3] == pytest.approx(plain[:3], abs=1e-6)
        assert plain[3] == unscaled[3] == "XYZ"

    def test_the_forms_agree_with_the_list_function(self):
        rng = random.Random(10)
        matrices = Matrix4x4List.fromValues(
            [transform([[rng.uniform(-2, 2) for _ in range(3)] for _ in range(3)]) for _ in range(50)])
        listed = list(matrix4x4ListToEulerList(matrices))
        assert list(_kvtest.orientationMatrixToEuler(matrices, 4)) == listed
        assert list(_kvtest.orientationMatrixToEuler(matrices, 3)) == listed
