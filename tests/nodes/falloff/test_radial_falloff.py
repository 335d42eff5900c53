"""RadialFalloff and RadialFalloffNode."""

import math

import numpy
import pytest

import bpy
from mathutils import Vector
from kalvor.base_types import KalvorNode
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.lists.core_lists import Matrix4x4List, Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.falloff.radial_falloff import RadialFalloff, RadialFalloffNode

ORIGIN = Vector((0, 0, 0))


def strengths(falloff, points):
    evaluator = evaluation.FalloffEvaluator.create(falloff, "Location")
    return evaluator.evaluateList(Vector3DList.fromValues(points))


def on_x(*distances):
    return [(d, 0, 0) for d in distances]


@pytest.mark.parametrize("size, width, distances, expected", [
    (2, 4, (1, 2, 4, 6, 7, 100), [1.0, 1.0, 0.5, 0.0, 0.0, 0.0]),
    # A negative width puts the band below the size: -2 to 2.
    (2, -4, (0, 1, 2, 3), [0.5, 0.25, 0.0, 0.0]),
    (-5, 2, (0, 1, 10), [0.0, 0.0, 0.0]),
    (math.nan, 4, (0, 1, 5), [0.0, 0.0, 0.0]),
    # A NaN width keeps the size: inside it 1, outside 0.
    (2, math.nan, (1, 2, 2.5), [1.0, 1.0, 0.0]),
    (math.inf, 4, (0, 1e30), [1.0, 1.0]),
    # An infinite band at a distance that overflows single precision: 0, never NaN.
    (2, math.inf, (3, 1e30), [1.0, 0.0]),
])
def test_strength_by_distance(size, width, distances, expected):
    assert strengths(RadialFalloff(ORIGIN, size, width), on_x(*distances)) == expected


def test_distance_from_the_origin_in_every_direction():
    falloff = RadialFalloff(Vector((1, 2, 3)), 1, 2)
    points = [(1, 2, 3), (1, 4, 3), (1, 2, 1), (0, 2, 3), (4, 2, 3)]
    assert strengths(falloff, points) == [1.0, 0.5, 0.5, 1.0, 0.0]


def test_zero_width_band_is_widened_below_the_size():
    # size 3, width 0: the band runs from 3 - 0.00001 to 3.
    values = strengths(RadialFalloff(ORIGIN, 3, 0), on_x(2.9999, 3, 3.001))
    assert values[0] == 1.0
    assert values[1] == pytest.approx(0.0, abs=1e-6)
    assert values[2] == 0.0


def test_size_and_width_zero_give_no_strength_near_one():
    values = strengths(RadialFalloff(ORIGIN, 0, 0), on_x(0, 1e-3, 1))
    assert 0.0 <= values[0] <= 1e-9
    assert values[1:] == [0.0, 0.0]


@pytest.mark.parametrize("size", [3, 0, 0.1, 7.3, 1e5])
def test_far_end_of_a_narrow_band_never_goes_below_zero(size):
    # Points spread over the band and just past it, in single precision.
    points = on_x(*numpy.linspace(size - 2e-5, size + 2e-5, 41, dtype=numpy.float32).tolist())
    assert all(0.0 <= value <= 1.0 for value in strengths(RadialFalloff(ORIGIN, size, 0), points))


def test_single_precision_distance_equal_to_size_gets_one():
    size = float(numpy.float32(0.1))
    assert strengths(RadialFalloff(ORIGIN, size, 4), [(size, 0, 0)]) == [1.0]


def test_index_never_matters():
    values = strengths(RadialFalloff(ORIGIN, 1, 2), [(2, 0, 0)] * 5)
    assert values == [0.5] * 5


def test_matrices_are_read_by_their_translation():
    matrices = Matrix4x4List.fromValues([
        [[1, 0, 0, 4], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]],
        [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]],
    ])
    evaluator = evaluation.FalloffEvaluator.create(RadialFalloff(ORIGIN, 2, 4), "Transformation Matrix")
    assert evaluator.evaluateList(matrices) == [0.5, 1.0]


def test_clamped_and_reads_locations():
    falloff = RadialFalloff(ORIGIN, -100, 0.5)
    assert evaluation.isClamped(falloff)
    assert evaluation.getDataType(falloff) == "Location"


class _Floaty:
    def __float__(self):
        return 2.0


def test_keywords_sequences_and_float_conversions():
    falloff = RadialFalloff(falloffWidth=4, size=_Floaty(), vector=(0, 0, 0))
    assert strengths(falloff, on_x(4)) == [0.5]


@pytest.mark.parametrize("args, kwargs, error, message", [
    ((ORIGIN, 1e12, 0), {}, ZeroDivisionError, "float division"),
    ((ORIGIN, -1e12, 0), {}, ZeroDivisionError, "float division"),
    ((ORIGIN, 2), {}, TypeError, None),
    ((ORIGIN, 2, 4, 5), {}, TypeError, None),
    ((ORIGIN, 2), {"width": 4}, TypeError, None),
    ((ORIGIN, "2", 4), {}, TypeError, None),
    ((ORIGIN, 2, None), {}, TypeError, None),
    (("xyz", 2, 4), {}, TypeError, None),
    ((None, 2, 4), {}, TypeError, None),
    (((1, 2), 2, 4), {}, (TypeError, ValueError), None),
])
def test_constructor_errors(args, kwargs, error, message):
    with pytest.raises(error) as caught:
        RadialFalloff(*args, **kwargs)
    if message is not None:
        assert str(caught.value) == message


def test_band_is_checked_before_the_vector_and_numbers_before_both():
    with pytest.raises(ZeroDivisionError):
        RadialFalloff(None, 1e12, 0)
    with pytest.raises(TypeError, match="real number"):
        RadialFalloff(None, 2, "wide")


def test_reinitialisation_is_refused_and_changes_nothing():
    falloff = RadialFalloff(ORIGIN, 2, 4)
    with pytest.raises(TypeError):
        falloff.__init__(ORIGIN, 10, 4)
    assert strengths(falloff, on_x(4)) == [0.5]


class TestNode:
    def test_class_shape(self):
        assert RadialFalloffNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert RadialFalloffNode.bl_idname == "kv_RadialFalloffNode"
        assert RadialFalloffNode.bl_label == "Radial Falloff"
        assert not hasattr(RadialFalloffNode, "draw")
        assert RadialFalloffNode.__annotations__ == {}

    def test_sockets(self):
        node = RadialFalloffNode()
        assert [(s.dataType, s.name, s.identifier) for s in node.inputs] == [
            ("Vector", "Origin", "origin"), ("Float", "Size", "size"),
            ("Float", "Falloff Width", "falloffWidth")]
        assert node.inputs["falloffWidth"].value == 4
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [("Falloff", "Falloff", "falloff")]

    def test_runs_in_the_tree(self):
        node = RadialFalloffNode()
        node.inputs["size"].value = 2
        falloff = runNode(node)["falloff"]
        assert type(falloff) is RadialFalloff
        assert strengths(falloff, on_x(1, 4, 7)) == [1.0, 0.5, 0.0]

    def test_execute_passes_constructor_errors(self):
        with pytest.raises(ZeroDivisionError):
            RadialFalloffNode().execute(ORIGIN, 1e12, 0)
