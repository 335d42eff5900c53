"""kalvor.algorithms.mesh_generation.line: evenly spaced points from start to end, and the edges
joining each point to the next."""

import numpy
import pytest

from kalvor.algorithms.mesh_generation import line
from kalvor.data_structures.lists.core_lists import EdgeIndicesList, Vector3DList
from mathutils import Vector
from meshtools import without_assertions

F = numpy.float32


def reference(start, end, steps):
    """The points by the single-precision rule: weights and both products and the sum in float32."""
    start, end = numpy.array(start, dtype=F), numpy.array(end, dtype=F)
    inverse = F(1) / F(steps - 1)
    points = []
    for i in range(steps):
        endWeight = F(i) * inverse
        startWeight = F(1) - endWeight
        points.append(tuple(float(s * startWeight + e * endWeight) for s, e in zip(start, end)))
    return points


class TestVertices:
    def test_42_steps_need_not_reach_the_end_exactly(self):
        points = line.vertices((0, 0, 0), (1, 2, 3), 42)
        assert type(points) is Vector3DList and len(points) == 42
        assert tuple(points[0]) == (0, 0, 0)
        assert tuple(points[41]) == (0.9999999403953552, 1.9999998807907104, 2.999999761581421)

    @pytest.mark.parametrize("start, end, steps", [
        ((0, 0, 0), (1, 2, 3), 3), ((0, 0, 0), (1, 2, 3), 42), ((-1.5, 2.25, 1e30), (3, -7, -1e30), 2),
        ((0.1, 0.2, 0.3), (-5, 1e-3, 7), 1000), ((1, 1, 1), (1, 1, 1), 17),
    ])
    def test_bit_for_bit_single_precision(self, start, end, steps):
        assert [tuple(p) for p in line.vertices(start, end, steps)] == reference(start, end, steps)

    def test_two_steps_are_exactly_the_end_points(self):
        assert [tuple(p) for p in line.vertices((0.1, -2, 3e7), (4, 5.5, -6), 2)] == \
            [tuple(Vector((0.1, -2, 3e7))), tuple(Vector((4, 5.5, -6)))]

    def test_three_steps_meet_in_the_middle(self):
        assert tuple(line.vertices((0, 0, 0), (1, 2, 3), 3)[1]) == (0.5, 1.0, 1.5)

    def test_keywords_host_vectors_and_truncated_counts(self):
        points = line.vertices(end=Vector((2, 0, 0)), steps=3.9, start=Vector((0, 0, 0)))
        assert [tuple(p) for p in points] == [(0, 0, 0), (1, 0, 0), (2, 0, 0)]

    @pytest.mark.parametrize("steps", [1, 0, -1, -2**63, True])
    def test_fewer_than_two_steps_fail_the_check_first(self, steps):
        with pytest.raises(AssertionError) as caught:
            line.vertices("x", "y", steps)
        assert caught.value.args == ()

    def test_the_check_holds_without_assertions(self):
        assert without_assertions("line.vertices((0, 0, 0), (1, 1, 1), 1)") == "()"

    def test_start_is_converted_before_end(self):
        class Unconvertible:
            def __init__(self, error):
                self.error = error

            def __len__(self):
                raise self.error

            __iter__ = __getitem__ = __len__

        with pytest.raises(KeyError):
            line.vertices(Unconvertible(KeyError()), Unconvertible(LookupError()), 2)

    @pytest.mark.parametrize("start, end", [("x", (1, 1, 1)), ((1, 1, 1), None), ((1, 2), (1, 2, 3))])
    def test_unconvertible_points_raise(self, start, end):
        with pytest.raises((TypeError, ValueError)):
            line.vertices(start, end, 2)

    @pytest.mark.parametrize("steps, error", [
        ("3", TypeError), (None, TypeError), (2**63, OverflowError), (-2**63 - 1, OverflowError),
    ])
    def test_step_conversion(self, steps, error):
        with pytest.raises(error):
            line.vertices((0, 0, 0), (1, 1, 1), steps)

    @pytest.mark.parametrize("args, kwargs", [
        ((), {}), (((0, 0, 0), (1, 1, 1)), {}), (((0, 0, 0), (1, 1, 1), 2, 3), {}),
        (((0, 0, 0), (1, 1, 1)), {"count": 3}), (((0, 0, 0), (1, 1, 1), 2), {"steps": 3}),
    ])
    def test_argument_binding(self, args, kwargs):
        with pytest.raises(TypeError):
            line.vertices(*args, **kwargs)

    def test_too_many_points_for_memory(self):
        with pytest.raises(MemoryError):
            line.vertices((0, 0, 0), (1, 1, 1), 2**62)


class TestEdges:
    @pytest.mark.parametrize("steps, expected", [
        (2, [(0, 1)]), (1, []), (4, [(0, 1), (1, 2), (2, 3)]), (3.7, [(0, 1), (1, 2)]),
    ])
    def test_one_open_polyline(self, steps, expected):
        edges = line.edges(steps)
        assert type(edges) is EdgeIndicesList and list(edges) == expected

    def test_a_long_line_runs_in_order(self):
        edges = numpy.frombuffer(line.edges(100001).getMemoryView(), dtype=numpy.uint32).reshape(-1, 2)
        assert (edges[:, 0] == numpy.arange(100000)).all() and (edges[:, 1] == edges[:, 0] + 1).all()

    @pytest.mark.parametrize("steps", [0, -1, -2**63])
    def test_no_points_is_a_negative_length(self, steps):
        with pytest.raises(ValueError, match=r"^Length has to be >= 0$"):
            line.edges(steps)

    @pytest.mark.parametrize("steps", [2**32 + 1, 2**63 - 1])
    def test_vertex_numbers_beyond_32_bits_are_refused(self, steps):
        with pytest.raises(OverflowError):
            line.edges(steps)

    @pytest.mark.parametrize("steps, error", [(2**63, OverflowError), ("2", TypeError), (None, TypeError)])
    def test_step_conversion(self, steps, error):
        with pytest.raises(error):
            line.edges(steps)

    @pytest.mark.parametrize("call", [
        lambda: line.edges(), lambda: line.edges(2, 3), lambda: line.edges(steps=3),
    ])
    def test_exactly_one_positional_argument(self, call):
        with pytest.raises(TypeError):
            call()
