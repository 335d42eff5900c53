"""The axial falloff classes and AxialFalloffNode."""

import math

import pytest

import bpy
from mathutils import Vector
from kalvor.base_types import KalvorNode
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.falloffs.falloff_core import BaseFalloff
from kalvor.data_structures.lists.core_lists import Matrix4x4List, Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.falloff import axial_falloff
from kalvor.nodes.falloff.axial_falloff import AxialFalloff, AxialFalloffNode, BiAxialFalloff, UniAxialFalloff
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff

ORIGIN = Vector((0, 0, 0))
UP = Vector((0, 0, 1))
INF, NAN = math.inf, math.nan


def strengths(falloff, points):
    evaluator = evaluation.FalloffEvaluator.create(falloff, "Location")
    return evaluator.evaluateList(Vector3DList.fromValues(points))


def on_z(*heights):
    return [(0, 0, h) for h in heights]


@pytest.mark.parametrize("cls, points, expected", [
    (UniAxialFalloff, [(0, 0, 0), (0, 0, 1), (0, 0, 2), (0, 0, 5), (0, 0, -3), (7, -4, 0)],
     [1.0, 0.5, 0.0, 0.0, 1.0, 1.0]),
    (BiAxialFalloff, on_z(0, 1, -1, 3, -3, 0.5), [1.0, 0.5, 0.5, 0.0, 0.0, 0.75]),
])
def test_strength_by_distance_from_the_plane(cls, points, expected):
    assert strengths(cls(ORIGIN, UP, 2), points) == expected


@pytest.mark.parametrize("direction", [(0, 0, 5), (0, 0, 0.001), Vector((0, 0, 1e6))])
def test_direction_of_any_length_acts_as_its_unit_vector(direction):
    assert strengths(UniAxialFalloff(ORIGIN, direction, 2), on_z(1, -1)) == [0.5, 1.0]


def test_plane_through_the_position_along_a_slanted_direction():
    falloff = UniAxialFalloff(Vector((1, 1, 1)), (1, 1, 0), math.sqrt(2))
    # The normal is of length 1 in single precision.
    assert strengths(falloff, [(1, 1, 1), (1.5, 1.5, 7), (2, 2, 0), (0, 0, 0)]) == pytest.approx(
        [1.0, 0.5, 0.0, 1.0], abs=1e-6)


@pytest.mark.parametrize("cls", [UniAxialFalloff, BiAxialFalloff])
def test_zero_size_fades_over_one_hundred_thousandth(cls):
    # Heights in single precision: 0.00001 lies a little off it.
    values = strengths(cls(ORIGIN, UP, 0), on_z(0, 0.000005, 0.00001, 1))
    assert values == pytest.approx([1.0, 0.5, 0.0, 0.0], abs=1e-6) and values[3] == 0.0


@pytest.mark.parametrize("cls", [UniAxialFalloff, BiAxialFalloff])
@pytest.mark.parametrize("position, direction, size, points", [
    # Distances that are no number: NaN or infinite coordinates on either side.
    (ORIGIN, UP, 2, [(0, 0, NAN), (NAN, 0, 0)]),
    ((0, 0, INF), UP, 2, [(0, 0, INF)]),
    (ORIGIN, UP, INF, [(0, 0, INF), (0, 0, -INF)]),
    (ORIGIN, (0, 0, NAN), 2, [(0, 0, 1)]),
])
def test_results_stay_within_zero_to_one(cls, position, direction, size, points):
    values = strengths(cls(position, direction, size), points)
    assert all(0.0 <= v <= 1.0 for v in values), values


def test_infinite_size_gives_full_strength_at_finite_distances():
    assert strengths(BiAxialFalloff(ORIGIN, UP, INF), on_z(1e30, -1e30)) == [1.0, 1.0]


def test_zero_direction_is_the_outside_normalisation():
    # The zero normal stays zero: every element lies on the plane.
    assert strengths(UniAxialFalloff(ORIGIN, (0, 0, 0), 2), on_z(5, -5)) == [1.0, 1.0]


def test_matrices_are_read_at_their_translation():
    matrices = Matrix4x4List.fromValues([[[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 1], [0, 0, 0, 1]]])
    evaluator = evaluation.FalloffEvaluator.create(UniAxialFalloff(ORIGIN, UP, 2), "Transformation Matrix")
    assert evaluator.evaluateList(matrices) == [0.5]


@pytest.mark.parametrize("cls", [AxialFalloff, UniAxialFalloff, BiAxialFalloff])
def test_clamped_location_falloffs(cls):
    falloff = cls(ORIGIN, UP, 2)
    assert evaluation.isClamped(falloff) is True
    assert evaluation.getDataType(falloff) == "Location"
    assert isinstance(falloff, AxialFalloff) and isinstance(falloff, BaseFalloff)


def test_bare_axial_falloff_keeps_the_unimplemented_evaluate(unraisable):
    with unraisable() as reports:
        assert strengths(AxialFalloff(ORIGIN, UP, 2), on_z(0, 1)) == [0.0, 0.0]
    assert [type(r.exc_value) for r in reports] == [NotImplementedError] * 2


class _Tuple3:
    pass


@pytest.mark.parametrize("args, kwargs, error", [
    ((ORIGIN, UP, -1), {}, AssertionError),
    ((ORIGIN, UP, NAN), {}, AssertionError),
    ((ORIGIN, UP, -INF), {}, AssertionError),
    ((ORIGIN, UP, "2"), {}, TypeError),
    ((ORIGIN, UP, None), {}, TypeError),
    ((None, UP, 2), {}, TypeError),
    ((ORIGIN, (1, 2), 2), {}, (TypeError, ValueError)),
    ((ORIGIN, _Tuple3(), 2), {}, TypeError),
    ((ORIGIN, UP), {}, TypeError),
    ((ORIGIN, UP, 2, 3), {}, TypeError),
    ((ORIGIN, UP), {"width": 2}, TypeError),
])
@pytest.mark.parametrize("cls", [AxialFalloff, UniAxialFalloff, BiAxialFalloff])
def test_constructor_errors(cls, args, kwargs, error):
    with pytest.raises(error):
        cls(*args, **kwargs)


def test_size_assertion_has_no_message():
    with pytest.raises(AssertionError) as caught:
        UniAxialFalloff(ORIGIN, UP, -1)
    assert caught.value.args == ()


def test_size_is_checked_before_the_vectors():
    with pytest.raises(AssertionError):
        UniAxialFalloff(None, None, -1)


def test_size_is_checked_under_python_o(isolated, monkeypatch):
    monkeypatch.setenv("PYTHONOPTIMIZE", "1")
    result = isolated("""
        assert False  # skipped: assertions are off
        from kalvor.nodes.falloff.axial_falloff import AxialFalloff, UniAxialFalloff
        for size in (-1, float("nan")):
            for cls in (AxialFalloff, UniAxialFalloff):
                try:
                    cls((0, 0, 0), (0, 0, 1), size)
                except AssertionError as error:
                    assert not error.args
                    print("refused")
    """)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["refused"] * 4


def test_keywords():
    falloff = UniAxialFalloff(size=2, direction=UP, position=ORIGIN)
    assert strengths(falloff, on_z(1)) == [0.5]


def test_reinitialisation_is_refused():
    falloff = UniAxialFalloff(ORIGIN, UP, 2)
    with pytest.raises(TypeError):
        falloff.__init__(ORIGIN, UP, 4)
    assert strengths(falloff, on_z(1)) == [0.5]


def test_subclass_skipping_init_evaluates_within_zero_to_one():
    class Skipping(BiAxialFalloff):
        def __init__(self):
            pass

    assert strengths(Skipping(), on_z(0, 3)) == [1.0, 1.0]


class TestNode:
    def test_class_shape(self):
        assert AxialFalloffNode.__bases__ == (bpy.types.Node, KalvorNode)
        assert AxialFalloffNode.bl_idname == "kv_AxialFalloffNode"
        assert AxialFalloffNode.bl_label == "Axial Falloff"
        assert set(AxialFalloffNode.__annotations__) == {"falloffLeft", "falloffRight"}
        assert axial_falloff.UniformFalloff is UniformFalloff

    def test_sockets_and_toggles(self):
        node = AxialFalloffNode()
        assert (node.falloffLeft, node.falloffRight) == (False, True)
        assert [(s.dataType, s.name, s.identifier) for s in node.inputs] == [
            ("Vector", "Position", "position"), ("Vector", "Direction", "direction"), ("Float", "Size", "size")]
        assert node.inputs["direction"].value == Vector((1, 0, 0))
        assert (node.inputs["size"].value, node.inputs["size"].minValue) == (2, 0)
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [("Falloff", "Falloff", "falloff")]

    def test_draw(self):
        node = AxialFalloffNode()
        layout = bpy.types.UILayout()
        node.draw(layout)
        [(kind, _, options)] = layout.calls
        row = options["layout"]
        assert kind == "row" and row.align is True
        assert row.calls == [
            ("prop", (node, "falloffLeft"), {"text": "Left", "icon": "TRIA_LEFT", "expand": False}),
            ("prop", (node, "falloffRight"), {"text": "Right", "icon": "TRIA_RIGHT", "expand": False})]

    @pytest.mark.parametrize("left, right, cls, expected", [
        (True, True, BiAxialFalloff, [0.5, 0.5]),
        (True, False, UniAxialFalloff, [1.0, 0.5]),
        (False, True, UniAxialFalloff, [0.5, 1.0]),
        (False, False, UniformFalloff, [1.0, 1.0]),
    ])
    def test_toggles_pick_the_falloff(self, left, right, cls, expected):
        node = AxialFalloffNode()
        node.falloffLeft, node.falloffRight = left, right
        falloff = node.execute(ORIGIN, UP, 2)
        assert type(falloff) is cls
        assert strengths(falloff, on_z(1, -1)) == expected

    def test_defaults_in_the_tree(self):
        falloff = runNode(AxialFalloffNode())["falloff"]
        assert strengths(falloff, [(1, 0, 0)]) == [0.5]

    @pytest.mark.parametrize("size", [0, -5, 0.00005, NAN, -INF])
    def test_small_or_no_size_becomes_the_floor(self, size):
        falloff = AxialFalloffNode().execute(ORIGIN, UP, size)
        # 1 - 0.00005 / 0.0001
        assert strengths(falloff, on_z(0.00005, 0.0001)) == pytest.approx([0.5, 0.0], abs=1e-3)

    def test_size_above_the_floor_is_kept(self):
        assert strengths(AxialFalloffNode().execute(ORIGIN, UP, 4), on_z(1)) == [0.75]

    def test_a_size_that_cannot_be_compared(self):
        with pytest.raises(TypeError):
            AxialFalloffNode().execute(ORIGIN, UP, "2")

    def test_left_only_negates_the_direction_with_the_vectors_minus(self):
        node = AxialFalloffNode()
        node.falloffLeft, node.falloffRight = True, False
        with pytest.raises(TypeError):
            node.execute(ORIGIN, (0, 0, 1), 2)  # a tuple has no unary minus

    def test_uniform_falloff_is_looked_up_when_the_node_runs(self, monkeypatch):
        node = AxialFalloffNode()
        node.falloffRight = False
        monkeypatch.setattr(axial_falloff, "UniformFalloff", lambda value: ("uniform", value))
        assert node.execute(ORIGIN, UP, 2) == ("uniform", 1)
        monkeypatch.delattr(axial_falloff, "UniformFalloff")
        with pytest.raises(NameError, match="UniformFalloff"):
            node.execute(ORIGIN, UP, 2)


class _NoTruth:
    def __bool__(self):
        raise ValueError("no truth")


def test_a_toggle_without_truth_raises():
    class Odd(AxialFalloffNode):
        falloffLeft = _NoTruth()

    with pytest.raises(ValueError):
        Odd.execute(Odd.__new__(Odd), ORIGIN, UP, 2)


def test_a_layout_without_row_raises():
    with pytest.raises(AttributeError):
        AxialFalloffNode().draw(object())
