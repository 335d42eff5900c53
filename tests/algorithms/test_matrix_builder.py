"""kalvor.algorithms.matrix_builder through its native exports, as the displace matrices node binds them.

Which function and rotation setter an allocation chose shows in behaviour: a transformer from single
values keeps its choice whatever offsets it is later called with.
"""

import math

import mathutils
import pytest

import _kvtest
from kalvor.data_structures.list_stubs.rawlist_stub import RawListStub
from kalvor.data_structures.lists.core_lists import EulerList, Matrix4x4List, Vector3DList

NAN = float("nan")
IDENTITY = [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]
CONTEXT = "kalvor.algorithms.matrix_builder.allocateMatrixTransformer"


def euler(x, y, z, order="XYZ"):
    return mathutils.Euler((x, y, z), order)


def shifted(matrix, x, y, z):
    rows = [list(r) for r in matrix]
    rows[0][3], rows[1][3], rows[2][3] = x, y, z
    return rows


def rows_of(matrices, index=0):
    flat = list(matrices.getMemoryView())[16 * index:16 * index + 16]
    return [flat[4 * i:4 * i + 4] for i in range(4)]


def flat(matrix):
    return [v for row in matrix for v in row]


def run(sources, translation=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), *, calls=None,
        views=False, lta=False, lra=False, lrp=False, lsa=False, lsp=False, fail=False):
    """Allocates one transformer, calls it for every source with `calls` (translation, rotation,
    scale; by default the allocation's values) and frees it. Returns (results, block was null)."""
    sources = Matrix4x4List.fromValues(sources)
    t, r, s = calls if calls is not None else (translation, rotation, scale)
    n = len(sources)
    per_call = (Vector3DList.fromValues([t] * n), EulerList.fromValues([r] * n),
                Vector3DList.fromValues([s] * n))
    if views:
        allocation = (RawListStub(Vector3DList, translation, (0, 0, 0)), lta,
                      RawListStub(EulerList, rotation, (0, 0, 0)), lra, lrp,
                      RawListStub(Vector3DList, scale, (1, 1, 1)), lsa, lsp, fail)
        return _kvtest.builderFromRawListStubs(sources, *per_call, *allocation)
    allocation = (Vector3DList.fromValues([translation]), lta, EulerList.fromValues([rotation]), lra, lrp,
                  Vector3DList.fromValues([scale]), lsa, lsp, fail)
    return _kvtest.builderFromSingleValues(sources, *per_call, *allocation)


def result(*args, **kwargs):
    matrices, _ = run(*args, **kwargs)
    return rows_of(matrices)


def general(source, translation=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1), **flags):
    """The transformer that uses every step and the rotation's own order."""
    return result([source], translation, rotation, scale, views=True, **flags)


SOURCE = shifted(mathutils.Euler((0.2, -0.3, 0.4)).to_matrix().to_4x4(), 1, 2, 3)


class TestChoiceFromSingleValues:
    def test_neutral_values_copy_the_source_bit_for_bit(self):
        odd = [[NAN, -0.0, 1e-45, 1], [0, 1, 0, 2], [0, 0, 1, 3], [0, 0, 0, -0.0]]
        sources = Matrix4x4List.fromValues([odd])
        matrices, _ = run([odd], calls=((5, 5, 5), euler(1, 1, 1), (2, 2, 2)))
        assert bytes(matrices.getMemoryView()) == bytes(sources.getMemoryView())

    @pytest.mark.parametrize("translation, used", [
        ((0, 0, 0), False), ((0, -0.0, 0), False), ((0, 0, 1e-45), True), ((NAN, 0, 0), True)])
    def test_a_translation_is_used_unless_it_compares_equal_to_zero(self, translation, used):
        moved = result([IDENTITY], translation, calls=((1, 2, 3), (0, 0, 0), (1, 1, 1)))
        assert [moved[i][3] for i in range(3)] == ([1, 2, 3] if used else [0, 0, 0])

    @pytest.mark.parametrize("scale, used", [
        ((1, 1, 1), False), ((1, 1, 1.0000001), True), ((1, NAN, 1), True), ((-1, 1, 1), True)])
    def test_a_scale_is_used_unless_it_is_exactly_one(self, scale, used):
        scaled = result([IDENTITY], scale=scale, calls=((0, 0, 0), (0, 0, 0), (2, 2, 2)))
        assert scaled[0][0] == (2 if used else 1)

    @pytest.mark.parametrize("allocated, called, effective", [
        # Order 0: only the elementary rotations of the nonzero angles take part.
        ((0.5, 0, 0), (0.5, 0.3, 0.2), (0.5, 0, 0)),
        ((0, 0.5, 0), (0.1, 0.5, 0.2), (0, 0.5, 0)),
        ((0, 0, 0.5), (0.1, 0.3, 0.5), (0, 0, 0.5)),
        ((0.5, 0, 0.2), (0.5, 0.3, 0.2), (0.5, 0, 0.2)),
        ((0.5, 0.2, 0), (0.5, 0.2, 0.7), (0.5, 0.2, 0)),
        ((0, 0.5, 0.2), (0.4, 0.5, 0.2), (0, 0.5, 0.2)),
        # All three: Rz·Ry·Rx whatever order the call gives.
        ((0.1, 0.2, 0.3), euler(0.1, 0.2, 0.3, "ZYX"), (0.1, 0.2, 0.3)),
        # Another order: the general setter, honouring each call's order.
        (euler(0.5, 0, 0.2, "ZYX"), euler(0.5, 0.3, 0.2, "YZX"), euler(0.5, 0.3, 0.2, "YZX")),
        (euler(0.5, 0, 0, "XZY"), (0.5, 0.3, 0.2), (0.5, 0.3, 0.2)),
    ])
    def test_the_rotation_setter(self, allocated, called, effective):
        rotated = result([SOURCE], rotation=allocated, calls=((0, 0, 0), called, (1, 1, 1)))
        assert flat(rotated) == pytest.approx(flat(general(SOURCE, rotation=effective)), abs=1e-6)

    @pytest.mark.parametrize("rotation", [(0, 0, 0), euler(0, 0, 0, "ZYX"), euler(0, -0.0, 0, "YXZ")])
    def test_zero_angles_use_no_rotation_step_in_any_order(self, rotation):
        kept = result([SOURCE], rotation=rotation, calls=((0, 0, 0), euler(1, 2, 3, "ZXY"), (1, 1, 1)))
        assert kept == rows_of(Matrix4x4List.fromValues([SOURCE]))

    def test_a_nan_angle_counts_as_used(self):
        turned = result([IDENTITY], rotation=(NAN, 0, 0), calls=((0, 0, 0), (math.pi / 2, 0, 0), (1, 1, 1)))
        assert flat(turned) == pytest.approx(flat(general(IDENTITY, rotation=(math.pi / 2, 0, 0))), abs=1e-7)


class TestRawListStubs:
    def test_every_step_runs_with_the_calls_values(self):
        # Allocated over neutral views, called with real offsets: nothing was left out.
        moved = result([IDENTITY], calls=((1, 2, 3), euler(0, 0, math.pi / 2, "ZYX"), (2, 2, 2)), views=True)
        expected = [[0, -2, 0, 1], [2, 0, 0, 2], [0, 0, 2, 3], [0, 0, 0, 1]]
        assert flat(moved) == pytest.approx(flat(expected), abs=1e-6)

    def test_neutral_offsets_leave_the_source_up_to_rounding(self):
        kept = general(SOURCE)
        assert flat(kept) == pytest.approx(flat(SOURCE), abs=1e-7)

    def test_the_views_contents_do_not_matter(self):
        views_over_lists = (Vector3DList.fromValues([(9, 9, 9)]), EulerList.fromValues([(1, 1, 1)]),
                            Vector3DList.fromValues([(1, 1, 1)]))
        a = result([SOURCE], *views_over_lists, views=True, calls=((0, 0, 0), (0.5, 0, 0), (1, 1, 1)))
        b = general(SOURCE, rotation=(0.5, 0, 0))
        assert a == b


class TestGeometry:
    SHIFTED = shifted(IDENTITY, 1, 0, 0)
    TURN_Z = (0, 0, math.pi / 2)

    @pytest.mark.parametrize("lra, lrp, expected", [
        (False, False, (0, 1, 0)), (False, True, (1, 0, 0)), (True, False, (1, 0, 0)), (True, True, (1, 0, 0))])
    def test_rotation_axis_and_pivot(self, lra, lrp, expected):
        turned = result([self.SHIFTED], rotation=self.TURN_Z, lra=lra, lrp=lrp)
        assert [turned[i][3] for i in range(3)] == pytest.approx(expected, abs=1e-7)
        assert [turned[i][0] for i in range(3)] == pytest.approx([0, 1, 0], abs=1e-7)

    @pytest.mark.parametrize("lsa, lsp, expected", [
        (False, False, (2, 4, 6)), (False, True, (1, 2, 3)), (True, False, (1, 2, 3)), (True, True, (1, 2, 3))])
    def test_scale_axis_and_pivot(self, lsa, lsp, expected):
        scaled = result([shifted(IDENTITY, 1, 2, 3)], scale=(2, 2, 2), lsa=lsa, lsp=lsp)
        assert [scaled[i][3] for i in range(3)] == list(expected)
        assert [scaled[i][i] for i in range(3)] == [2, 2, 2]

    def test_a_local_axis_scale_and_rotation_act_along_the_sources_axes(self):
        # The source's x axis points along world y: a local x scale stretches world y.
        source = [[0, -1, 0, 0], [1, 0, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]
        local = result([source], scale=(3, 1, 1), lsa=True)
        world = result([source], scale=(3, 1, 1))
        assert [local[i][0] for i in range(3)] == [0, 3, 0]
        assert [world[i][0] for i in range(3)] == [0, 1, 0]

    def test_a_local_translation_follows_the_untouched_sources_unnormalised_axes(self):
        source = [[2, 0, 0, 0], [0, 2, 0, 0], [0, 0, 2, 0], [0, 0, 0, 1]]
        moved = result([source], (1, 0, 0), lta=True)
        assert [moved[i][3] for i in range(3)] == [2, 0, 0]
        # Turned about Z in the same call: still along the source's first axis, not the turned one.
        moved = result([source], (1, 0, 0), self.TURN_Z, lta=True, lra=True)
        assert [moved[i][3] for i in range(3)] == pytest.approx([2, 0, 0], abs=1e-6)
        world = result([source], (1, 0, 0), self.TURN_Z)
        assert [world[i][3] for i in range(3)] == pytest.approx([1, 0, 0], abs=1e-6)

    def test_the_steps_run_scale_rotate_translate(self):
        # R·S differs from S·R: after a scale along x, the turn about Z carries the long axis to y.
        done = result([IDENTITY], (5, 0, 0), self.TURN_Z, (2, 1, 1))
        assert [done[i][0] for i in range(3)] == pytest.approx([0, 2, 0], abs=1e-6)
        assert [done[i][3] for i in range(3)] == pytest.approx([5, 0, 0], abs=1e-6)

    @pytest.mark.parametrize("views", [False, True])
    def test_every_source_gets_its_own_result(self, views):
        sources = [shifted(IDENTITY, i, 0, 0) for i in range(5)]
        matrices, _ = run(sources, (0, 1, 0), views=views)
        assert [rows_of(matrices, i)[0][3] for i in range(5)] == [0, 1, 2, 3, 4]
        assert [rows_of(matrices, i)[1][3] for i in range(5)] == [1] * 5


class TestFailedAllocation:
    @pytest.mark.parametrize("views", [False, True])
    def test_the_plain_copy_with_a_null_block_is_handed_out_and_reported(self, views, unraisable):
        odd = [[NAN, -0.0, 3, 4]] + IDENTITY[1:]
        with unraisable() as reports:
            matrices, block_was_null = run([odd], (1, 2, 3), (0.5, 0, 0), (2, 2, 2), views=views, fail=True)
        assert block_was_null
        assert bytes(matrices.getMemoryView()) == bytes(Matrix4x4List.fromValues([odd]).getMemoryView())
        [report] = reports
        assert report.exc_type is MemoryError and report.object == CONTEXT

    def test_a_later_allocation_works_again(self):
        _, block_was_null = run([IDENTITY], (1, 0, 0))
        assert not block_was_null
