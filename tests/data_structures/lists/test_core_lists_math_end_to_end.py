"""Vector3DList.transform, Matrix4x4List.toEulers and toQuaternions with the real list math behind
kalvor.math, the way scripts call them."""

import mathutils
import pytest

from kalvor.data_structures.lists.core_lists import (EulerList, Matrix4x4List, QuaternionList,
                                                     Vector3DList)

IDENTITY = mathutils.Matrix.Identity(4)
ROTATE_X_90 = mathutils.Matrix([[1, 0, 0, 0], [0, 0, -1, 0], [0, 1, 0, 0], [0, 0, 0, 1]])
ROTATE_X_180 = mathutils.Matrix([[1, 0, 0, 0], [0, -1, 0, 0], [0, 0, -1, 0], [0, 0, 0, 1]])


class TestTransform:
    @pytest.mark.parametrize("call, expected", [
        (lambda lst, m: lst.transform(m), [(2, 3, 4), (3, 3, 4)]),
        (lambda lst, m: lst.transform(m, True), [(1, 1, 1), (2, 1, 1)]),
        (lambda lst, m: lst.transform(matrix=m, ignoreTranslation=0), [(2, 3, 4), (3, 3, 4)]),
    ])
    def test_moves_points_or_turns_directions_in_place(self, call, expected):
        lst = Vector3DList.fromValues([(1, 1, 1), (2, 1, 1)])
        assert call(lst, mathutils.Matrix.Translation((1, 2, 3))) is None
        assert [tuple(v) for v in lst] == expected

    def test_a_rotation(self):
        lst = Vector3DList.fromValues([(0, 1, 0)])
        lst.transform(ROTATE_X_90)
        assert tuple(lst[0]) == (0, 0, 1)

    @pytest.mark.parametrize("matrix", ["x", None, mathutils.Matrix.Identity(3)])
    def test_a_matrix_that_does_not_convert_raises_and_leaves_the_vectors(self, matrix, unraisable):
        lst = Vector3DList.fromValues([(1, 0, 0)])
        with unraisable() as reports:
            with pytest.raises((TypeError, ValueError)):
                lst.transform(matrix)
        assert tuple(lst[0]) == (1, 0, 0)
        assert reports == []

    def test_a_string_is_the_type_error_of_the_conversion(self):
        with pytest.raises(TypeError):
            Vector3DList.fromValues([(1, 0, 0)]).transform("x")


class TestOrientations:
    def test_identity_matrices(self):
        matrices = Matrix4x4List.fromValues([IDENTITY] * 3)
        eulers, quaternions = matrices.toEulers(), matrices.toQuaternions()
        assert type(eulers) is EulerList and type(quaternions) is QuaternionList
        assert [(tuple(e), e.order) for e in eulers] == [((0, 0, 0), "XYZ")] * 3
        assert [tuple(q) for q in quaternions] == [(1, 0, 0, 0)] * 3

    def test_exact_rotations(self):
        matrices = Matrix4x4List.fromValues([ROTATE_X_90, ROTATE_X_180])
        assert matrices.toEulers()[0].x == 1.5707963705062866
        assert tuple(matrices.toQuaternions()[1]) == (0, 1, 0, 0)

    @pytest.mark.parametrize("method", ["toEulers", "toQuaternions"])
    def test_empty_lists_and_the_flag(self, method):
        assert len(getattr(Matrix4x4List(), method)()) == 0
        scaled = Matrix4x4List.fromValues([mathutils.Matrix(
            [[2, 0, 0, 0], [0, 0, -3, 0], [0, 1, 0, 0], [0, 0, 0, 1]])])
        convert = getattr(scaled, method)
        normalized = list(convert())
        assert list(convert(None)) == list(convert(False)) == normalized
        taken_as_is = list(convert(True))
        assert list(convert(isNormalized=1)) == list(convert(isNormalized=True)) == taken_as_is
        with pytest.raises(TypeError):
            convert(True, True)

    def test_scale_does_not_change_the_angles(self):
        rotation = mathutils.Euler((0.3, -0.2, 0.9)).to_matrix().to_4x4()
        scale = mathutils.Matrix([[2, 0, 0, 0], [0, 3, 0, 0], [0, 0, 0.5, 0], [0, 0, 0, 1]])
        matrices = Matrix4x4List.fromValues([rotation @ scale])
        assert tuple(matrices.toEulers()[0]) == pytest.approx((0.3, -0.2, 0.9), abs=1e-6)
        expected = tuple(rotation.to_quaternion())
        assert tuple(matrices.toQuaternions()[0]) == pytest.approx(expected, abs=1e-6)
