"""kalvor.math.list_math: its scripting-side functions and its native exports as siblings bind them."""

import math
import struct

import mathutils
import pytest

import _kvtest
from kalvor.data_structures.lists.core_lists import (EulerList, FloatList, Matrix4x4List,
                                                     Vector3DList)
from kalvor.math.list_math import (composeMatrixList, distanceSumOfVector3DList, scaleVector3DList,
                                   transformVector3DList)

NAN = float("nan")
INF = float("inf")
VECTOR_LIST = "kalvor.data_structures.lists.core_lists.Vector3DList"
EULER_LIST = "kalvor.data_structures.lists.core_lists.EulerList"
CONTEXT = "kalvor.math.list_math.transformVector3DList"


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def floats(lst):
    return list(lst.getMemoryView())


def vectors(*values):
    return Vector3DList.fromValues(values)


def translation(x, y, z):
    return [[1, 0, 0, x], [0, 1, 0, y], [0, 0, 1, z], [0, 0, 0, 1]]


def rotation_z_90(move=(0, 0, 0)):
    return [[0, -1, 0, move[0]], [1, 0, 0, move[1]], [0, 0, 1, move[2]], [0, 0, 0, 1]]


def native_transform(vectors_, matrix, ignoreTranslation=False):
    return _kvtest.listMathTransform(vectors_, matrix, ignoreTranslation)


class Resizing:
    """A 4x4 matrix whose rows, when the conversion reads them, regrow or empty `victim`."""

    def __init__(self, victim, grow):
        self.victim, self.grow = victim, grow

    def __len__(self):
        return 4

    def __getitem__(self, index):
        if index == 0:
            if self.grow:
                self.victim.extend([(9, 9, 9)] * 5000)
            else:
                self.victim.clear()
        if not 0 <= index < 4:
            raise IndexError(index)
        return translation(1, 2, 3)[index]


class TestDistanceSum:
    @pytest.mark.parametrize("function", [distanceSumOfVector3DList, _kvtest.listMathDistanceSum])
    @pytest.mark.parametrize("points, expected", [
        ([], 0.0),
        ([(1, 2, 3)], 0.0),
        ([(0, 0, 0), (3, 4, 0), (3, 4, 12)], 17.0),
        ([(0, 0, 0), (INF, 0, 0)], INF),
    ])
    def test_sums(self, function, points, expected):
        assert function(vectors(*points)) == expected

    @pytest.mark.parametrize("function", [distanceSumOfVector3DList, _kvtest.listMathDistanceSum])
    def test_single_distances_are_summed_in_double(self, function):
        points = vectors(*[(i * f32(0.1), 0, 0) for i in range(11)])
        expected = 0.0
        for i in range(10):
            expected += f32(f32((i + 1) * f32(0.1)) - f32(i * f32(0.1)))
        assert function(points) == expected

    def test_a_subclass_counts_and_anything_else_is_a_type_error(self):
        class Points(Vector3DList):
            def __len__(self):
                return 0
        assert distanceSumOfVector3DList(Points.fromValues([(0, 0, 0), (0, 0, 2)])) == 2.0
        assert distanceSumOfVector3DList(vectors=vectors((0, 0, 0), (1, 0, 0))) == 1.0
        for bad in (None, FloatList(), [(0, 0, 0)]):
            with pytest.raises(TypeError, match=rf"^Argument 'vectors' has incorrect type \(expected "
                                                rf"{VECTOR_LIST}, got "):
                distanceSumOfVector3DList(bad)


class TestTransform:
    @pytest.mark.parametrize("function", [transformVector3DList, native_transform])
    @pytest.mark.parametrize("matrix, ignore, expected", [
        (translation(1, 2, 3), False, [(1, 2, 3), (2, 2, 3)]),
        (translation(1, 2, 3), True, [(0, 0, 0), (1, 0, 0)]),
        (rotation_z_90((5, 0, 0)), False, [(5, 0, 0), (5, 1, 0)]),
        (rotation_z_90((5, 0, 0)), True, [(0, 0, 0), (0, 1, 0)]),
        (mathutils.Matrix.Translation((0, 0, 7)), 0, [(0, 0, 7), (1, 0, 7)]),
    ])
    def test_points_and_directions(self, function, matrix, ignore, expected):
        lst = vectors((0, 0, 0), (1, 0, 0))
        assert function(lst, matrix, ignore) is None
        assert floats(lst) == [c for v in expected for c in v]

    def test_arguments_by_keyword_and_truth(self):
        lst = vectors((1, 1, 1))
        transformVector3DList(matrix=translation(1, 0, 0), vectors=lst, ignoreTranslation=[])
        assert floats(lst) == [2, 1, 1]
        transformVector3DList(lst, translation(1, 0, 0), "yes")
        assert floats(lst) == [2, 1, 1]
        for call in (lambda: transformVector3DList(lst), lambda: transformVector3DList(lst, 1, 2, 3),
                     lambda: transformVector3DList(lst, matrix=1, scale=2)):
            with pytest.raises(TypeError):
                call()

    @pytest.mark.parametrize("matrix, error", [
        ("x", TypeError), (None, TypeError), ([[1, 0, 0], [0, 1, 0], [0, 0, 1]], ValueError),
        ([[1, 0, 0, 0]] * 3 + [[0, 0, 0, "w"]], TypeError),
    ])
    def test_a_matrix_that_does_not_convert_raises_and_changes_nothing(self, matrix, error):
        lst = vectors((1, 2, 3))
        with pytest.raises(error):
            transformVector3DList(lst, matrix)
        assert floats(lst) == [1, 2, 3]

    def test_the_native_form_reports_it_and_returns(self, unraisable):
        lst = vectors((1, 2, 3))
        with unraisable() as reports:
            assert native_transform(lst, "x") is None
        assert floats(lst) == [1, 2, 3]
        [report] = reports
        assert report.exc_type is TypeError and report.object == CONTEXT

    def test_a_wrong_list_is_a_type_error_before_the_matrix_is_read(self):
        class Untouchable:
            def __len__(self):
                raise AssertionError("read")
        for bad in (None, FloatList(), [(0, 0, 0)]):
            with pytest.raises(TypeError, match=rf"^Argument 'vectors' has incorrect type \(expected "
                                                rf"{VECTOR_LIST}, got "):
                transformVector3DList(bad, Untouchable())

    @pytest.mark.parametrize("function", [transformVector3DList, native_transform])
    @pytest.mark.parametrize("grow", [True, False])
    def test_a_conversion_that_resizes_the_list_is_safe(self, function, grow):
        lst = vectors(*[(0, 0, 0)] * 10)
        function(lst, Resizing(lst, grow))
        assert len(lst) == (5010 if grow else 0)
        assert all(tuple(v) in ((1, 2, 3), (10, 11, 12)) for v in lst)


    def test_a_flag_whose_truth_resizes_the_list_is_safe(self):
        lst = vectors((0, 0, 0))

        class Flag:
            def __bool__(self):
                lst.extend([(1, 1, 1)] * 5000)
                return True
        transformVector3DList(lst, translation(1, 2, 3), Flag())
        assert floats(lst) == [0, 0, 0] + [1, 1, 1] * 5000


class TestScale:
    def test_the_factor_is_narrowed_to_single(self):
        lst = vectors((1, 2, 3), (-4, 0.5, 1e30))
        assert scaleVector3DList(lst, 0.1) is None
        assert floats(lst) == [f32(f32(v) * f32(0.1)) for v in (1, 2, 3, -4, 0.5, 1e30)]
        assert floats(lst)[0] != 0.1

    @pytest.mark.parametrize("factor, expected", [
        (2, [2, -4, 0]), (True, [1, -2, 0]), (1e39, [INF, -INF, NAN]), (NAN, [NAN] * 3),
    ])
    def test_factors(self, factor, expected):
        lst = vectors((1, -2, 0))
        scaleVector3DList(vectors=lst, factor=factor)
        assert [("nan" if math.isnan(v) else v) for v in floats(lst)] == \
               [("nan" if math.isnan(v) else v) for v in expected]

    def test_a_factor_that_is_no_number_changes_nothing(self):
        lst = vectors((1, 2, 3))
        for bad in ("2", None, [2]):
            with pytest.raises(TypeError):
                scaleVector3DList(lst, bad)
        assert floats(lst) == [1, 2, 3]
        with pytest.raises(TypeError, match=rf"^Argument 'vectors' has incorrect type"):
            scaleVector3DList(None, 2)

    def test_a_factor_that_resizes_the_list_is_safe(self):
        lst = vectors(*[(1, 1, 1)] * 4)

        class Factor:
            def __float__(self):
                lst.extend([(2, 2, 2)] * 5000)
                return 3.0
        scaleVector3DList(lst, Factor())
        assert floats(lst) == [3.0] * 12 + [6.0] * 15000


class TestCompose:
    def test_each_element_is_composed_in_its_own_order(self):
        locations = vectors((1, 2, 3), (0, 0, 0))
        rotations = EulerList.fromValues([mathutils.Euler((0, 0, math.pi / 2), "XYZ"),
                                          mathutils.Euler((0.3, 0.2, 0.1), "ZYX")])
        scales = vectors((2, 2, 2), (1, 1, 1))
        result = composeMatrixList(locations, rotations, scales)
        assert type(result) is Matrix4x4List and len(result) == 2
        first = floats(result)[:16]
        assert first == pytest.approx([0, -2, 0, 1, 2, 0, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1], abs=1e-6)
        expected = mathutils.Euler((0.3, 0.2, 0.1), "ZYX").to_matrix()
        second = [v for row in result[1][:3] for v in list(row)[:3]]
        assert second == pytest.approx([v for row in expected for v in row], abs=1e-6)

    def test_three_empty_lists_give_an_empty_list(self):
        result = composeMatrixList(Vector3DList(), EulerList(), Vector3DList())
        assert type(result) is Matrix4x4List and len(result) == 0

    @pytest.mark.parametrize("lengths", [(3, 3, 2), (2, 3, 3), (3, 2, 3), (0, 0, 1)])
    def test_different_lengths_are_a_value_error(self, lengths):
        a, b, c = lengths
        with pytest.raises(ValueError, match="^lists have different lengths$"):
            composeMatrixList(Vector3DList(a), EulerList(b), Vector3DList(c))

    def test_native_lengths_decide_not_len(self):
        class Lying(Vector3DList):
            def __len__(self):
                return 7
        rotations = EulerList.fromValues([(0, 0, 0)] * 2)
        result = composeMatrixList(Lying.fromValues([(1, 0, 0)] * 2), rotations, vectors(*[(1, 1, 1)] * 2))
        assert len(result) == 2
        with pytest.raises(ValueError, match="^lists have different lengths$"):
            composeMatrixList(Lying.fromValues([(1, 0, 0)] * 7), rotations, Lying.fromValues([(1, 1, 1)] * 2))

    @pytest.mark.parametrize("position, name, expected", [
        (0, "locations", VECTOR_LIST), (1, "rotations", EULER_LIST), (2, "scales", VECTOR_LIST)])
    def test_wrong_list_types(self, position, name, expected):
        arguments = [Vector3DList(), EulerList(), Vector3DList()]
        arguments[position] = FloatList() if position != 1 else Vector3DList()
        with pytest.raises(TypeError, match=rf"^Argument '{name}' has incorrect type \(expected {expected}, "):
            composeMatrixList(*arguments)
        arguments[position] = None
        with pytest.raises(TypeError, match=rf"^Argument '{name}' has incorrect type"):
            composeMatrixList(*arguments)


class TestNativeMix:
    @pytest.mark.parametrize("factor, expected", [
        (0, [1, 2, 3]), (1, [5, 6, 7]), (0.5, [3, 4, 5]), (2, [9, 10, 11])])
    def test_factors(self, factor, expected):
        target = vectors((0, 0, 0))
        _kvtest.listMathMix(target, vectors((1, 2, 3)), vectors((5, 6, 7)), 1, factor)
        assert floats(target) == expected

    @pytest.mark.parametrize("length, changed", [(0, 0), (-5, 0), (1, 1), (2, 2)])
    def test_only_array_length_elements_are_written(self, length, changed):
        target = vectors((7, 7, 7), (7, 7, 7))
        _kvtest.listMathMix(target, vectors((1, 1, 1), (1, 1, 1)), vectors((1, 1, 1), (1, 1, 1)), length, 0.5)
        assert floats(target) == [1] * (3 * changed) + [7] * (3 * (2 - changed))

    def test_the_target_may_be_an_input(self):
        a = vectors((2, 4, 6))
        _kvtest.listMathMix(a, a, vectors((0, 0, 0)), 1, 0.5)
        assert floats(a) == [1, 2, 3]

    # Components whose mixes meet NaNs of distinct payloads, infinities, signed zeros, subnormals.
    EDGE_BITS = [0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x3F800000, 0xC0600000, 0x7F7FFFFF,
                 0xFF800000, 0x7F800000, 0x7FC00001, 0xFFC00002, 0x7FA00003]

    @staticmethod
    def packed(bits, vectors_, shift):
        return struct.pack(f"<{3 * vectors_}I", *(bits[(k * 5 + shift) % len(bits)] for k in range(3 * vectors_)))

    @pytest.mark.parametrize("length", list(range(18)) + [31, 32, 33, 63, 64, 65, 255, 256, 257])
    @pytest.mark.parametrize("factor", [0.25, 0.0, 1.0, -0.0, 3e38, math.inf, math.nan])
    def test_the_loop_keeps_mix_vec3_bits_in_every_instruction_set(self, length, factor):
        a, b = self.packed(self.EDGE_BITS, length, 0), self.packed(self.EDGE_BITS, length, 7)
        reference, *loops = _kvtest.mixKernelRuns(a, b, factor)
        assert loops and all(loop == reference for loop in loops)

    def test_a_target_that_is_a_source_over_a_block_is_mixed_in_place(self):
        a = Vector3DList.fromValues([(2 * i, 2 * i, 2 * i) for i in range(300)])
        fours = Vector3DList.fromValues([(4, 4, 4)] * 300)
        _kvtest.listMathMix(a, a, fours, 300, 0.5)
        assert floats(a) == [float(i + 2) for i in range(300) for _ in range(3)]


class TestNativeReduce:
    IDENTITY = [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]

    def product(self, matrices, reversed_=False):
        [m] = _kvtest.listMathReduce(Matrix4x4List.fromValues(matrices), reversed_)
        return m

    def test_no_matrix_gives_the_identity(self):
        assert [list(r) for r in self.product([])] == self.IDENTITY

    def test_one_matrix_is_copied_bit_for_bit(self):
        odd = [[NAN, -0.0, 1e-45, INF]] + self.IDENTITY[1:]
        source = Matrix4x4List.fromValues([odd])
        result = _kvtest.listMathReduce(source, False)
        assert bytes(result.getMemoryView()) == bytes(source.getMemoryView())

    @pytest.mark.parametrize("reversed_, point", [(False, (1, 1, 0)), (True, (0, 2, 0))])
    def test_the_order_of_the_product(self, reversed_, point):
        m = self.product([translation(1, 0, 0), rotation_z_90()], reversed_)
        moved = vectors((1, 0, 0))
        transformVector3DList(moved, m)
        assert floats(moved) == list(point)

    def test_three_matrices_fold_from_the_front_or_the_back(self):
        a, b, c = translation(1, 0, 0), rotation_z_90(), [[2, 0, 0, 0], [0, 2, 0, 0], [0, 0, 2, 0], [0, 0, 0, 1]]
        expected = mathutils.Matrix(a) @ mathutils.Matrix(b) @ mathutils.Matrix(c)
        assert [list(r) for r in self.product([a, b, c])] == [list(r) for r in expected]
        expected = mathutils.Matrix(c) @ mathutils.Matrix(b) @ mathutils.Matrix(a)
        assert [list(r) for r in self.product([a, b, c], True)] == [list(r) for r in expected]
