"""ObjectDrivenFalloffNode."""

import math

import pytest

import bpy
from mathutils import Euler, Matrix, Vector
from kalvor.algorithms.interpolations.implementations import BackIn, Linear, PowerIn
from kalvor.base_types import KalvorNode
from kalvor.data_structures.falloffs import evaluation
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.events import propertyChanged
from kalvor.execution import runNode
from kalvor.nodes.falloff import object_driven_falloff as module
from kalvor.nodes.falloff.axial_falloff import UniAxialFalloff
from kalvor.nodes.falloff.eased_falloff import EasedFalloff
from kalvor.nodes.falloff.object_driven_falloff import ObjectDrivenFalloffNode
from kalvor.nodes.falloff.radial_falloff import RadialFalloff
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff


def placed(location=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1)):
    obj = bpy.types.Object()
    sx, sy, sz = scale
    scaling = Matrix(((sx, 0, 0, 0), (0, sy, 0, 0), (0, 0, sz, 0), (0, 0, 0, 1)))
    obj.matrix_world = Matrix.Translation(Vector(location)) @ Euler(rotation).to_matrix().to_4x4() @ scaling
    return obj


def strengths(falloff, points):
    evaluator = evaluation.FalloffEvaluator.create(falloff, "Location")
    return evaluator.evaluateList(Vector3DList.fromValues(points))


def node_in(mode, axis="Z"):
    node = ObjectDrivenFalloffNode()
    node.falloffType = mode
    node.axisDirection = axis
    return node


def on_x(*distances):
    return [(d, 0, 0) for d in distances]


def on_z(*heights):
    return [(0, 0, h) for h in heights]


class TestModes:
    def test_new_node_is_a_sphere_with_three_inputs(self):
        node = ObjectDrivenFalloffNode()
        assert (node.falloffType, node.axisDirection) == ("SPHERE", "Z")
        assert node.getExecutionFunctionName() == "execute_Sphere"
        assert [(s.dataType, s.name, s.identifier) for s in node.inputs] == [
            ("Object", "Object", "object"), ("Float", "Falloff Width", "falloffWidth"),
            ("Interpolation", "Interpolation", "interpolation")]
        assert node.inputs["falloffWidth"].value == 1.0
        assert [node.inputs[i].defaultDrawType for i in ("object", "interpolation")] == ["PROPERTY_ONLY"] * 2
        assert [(s.dataType, s.name, s.identifier) for s in node.outputs] == [("Falloff", "Falloff", "falloff")]

    def test_directional_has_two_inputs_and_back(self):
        node = node_in("DIRECTIONAL")
        assert node.getExecutionFunctionName() == "execute_Directional"
        assert [s.identifier for s in node.inputs] == ["object", "interpolation"]
        assert len(node.outputs) == 1
        node.falloffType = "SPHERE"
        assert [s.identifier for s in node.inputs] == ["object", "falloffWidth", "interpolation"]

    def test_axis_changes_no_socket(self):
        node = node_in("DIRECTIONAL")
        before = list(node.inputs)
        node.axisDirection = "-X"
        assert list(node.inputs) == before

    def test_other_falloff_type_names_no_method(self):
        node = ObjectDrivenFalloffNode()
        node._propertyValues["falloffType"] = "ELSEWHERE"
        assert node.getExecutionFunctionName() is None


class TestClass:
    def test_shape(self):
        cls = ObjectDrivenFalloffNode
        assert cls.__bases__ == (bpy.types.Node, KalvorNode)
        assert (cls.bl_idname, cls.bl_label) == ("kv_ObjectDrivenFalloffNode", "Object Driven Falloff")
        falloffType, axis = cls.__annotations__["falloffType"], cls.__annotations__["axisDirection"]
        assert falloffType.keywords["name"] == "Falloff Type"
        assert falloffType.keywords["update"] is KalvorNode.updateSockets
        assert (axis.keywords["name"], axis.keywords["default"]) == ("Axis Direction", "Z")
        assert axis.keywords["update"] is propertyChanged

    def test_module_tables_and_names(self):
        assert module.falloffTypeItems == [("SPHERE", "Sphere", "", 0), ("DIRECTIONAL", "Directional", "", 1)]
        assert module.axisDirectionItems == [(a, a, "") for a in ("X", "Y", "Z", "-X", "-Y", "-Z")]
        assert (module.UniformFalloff, module.RadialFalloff, module.UniAxialFalloff, module.EasedFalloff) == (
            UniformFalloff, RadialFalloff, UniAxialFalloff, EasedFalloff)
        assert module.KalvorNode is KalvorNode and module.propertyChanged is propertyChanged

    @pytest.mark.parametrize("mode, expected", [
        ("SPHERE", [("prop", "falloffType", {"text": "Type"})]),
        ("DIRECTIONAL", [("prop", "falloffType", {"text": "Type"}), ("row", None, {})]),
    ])
    def test_draw(self, mode, expected):
        node = node_in(mode)
        layout = bpy.types.UILayout()
        node.draw(layout)
        [(kind, _, options)] = layout.calls
        column = options["layout"]
        assert kind == "column" and not column.align
        drawn = [(c[0], c[1][1] if c[0] == "prop" else None,
                  {k: v for k, v in c[2].items() if k == "text"}) for c in column.calls]
        assert drawn == expected
        if mode == "DIRECTIONAL":
            row = column.calls[1][2]["layout"]
            assert row.calls == [("prop", (node, "axisDirection"), {"icon": "NONE", "expand": True})]


@pytest.mark.parametrize("mode, args", [
    ("SPHERE", (None, 5.0, BackIn(1.7))),
    ("DIRECTIONAL", (None, BackIn(1.7))),
])
def test_no_object_gives_uniform_strength_one(mode, args):
    node = node_in(mode, "-Y")
    falloff = getattr(node, node.getExecutionFunctionName())(*args)
    assert type(falloff) is UniformFalloff
    assert evaluation.isClamped(falloff)
    assert strengths(falloff, on_x(100)) == [1.0]


class TestSphere:
    @pytest.mark.parametrize("scale, width, distances, expected", [
        ((2, 1, 1), 1.0, (0, 2, 2.5, 3, 4), [1.0, 1.0, 0.5, 0.0, 0.0]),
        ((-2, 1, 1), 1.0, (2, 2.5), [1.0, 0.5]),
        ((2, 5, 7), 1.0, (2, 2.5, 4), [1.0, 0.5, 0.0]),
        # No radius: full strength at the centre, falling to 0 at the width.
        ((0, 1, 1), 1.0, (0, 0.5, 1), [1.0, 0.5, 0.0]),
        # A negative width lays the band inside the sphere.
        ((2, 1, 1), -0.5, (1.5, 1.75, 2), [1.0, 0.5, 0.0]),
    ])
    def test_strength_around_the_object(self, scale, width, distances, expected):
        obj = placed(location=(10, 0, 0), scale=scale)
        falloff = node_in("SPHERE").execute_Sphere(obj, width, Linear())
        assert type(falloff) is EasedFalloff
        assert strengths(falloff, [(10 + d, 0, 0) for d in distances]) == pytest.approx(expected, abs=1e-6)

    def test_the_curve_eases_the_clamped_strength(self):
        falloff = node_in("SPHERE").execute_Sphere(placed(), 1.0, PowerIn(2))
        assert strengths(falloff, on_x(1.5, 0)) == pytest.approx([0.25, 1.0])
        assert evaluation.isClamped(falloff)
        assert evaluation.getDependencies(falloff)[0].__class__ is RadialFalloff

    def test_keywords(self):
        falloff = node_in("SPHERE").execute_Sphere(interpolation=Linear(), falloffWidth=2, object=placed())
        assert strengths(falloff, on_x(2)) == [0.5]

    def test_runs_in_the_tree(self):
        node = ObjectDrivenFalloffNode()
        falloff = runNode(node, {"object": placed(scale=(3, 3, 3))})["falloff"]
        assert strengths(falloff, on_x(3.5)) == [0.5]


class TestDirectional:
    @pytest.mark.parametrize("axis, heights, expected", [
        ("Z", (-5, 0, 1, 2, 9), [1.0, 1.0, 0.5, 0.0, 0.0]),
        ("-Z", (5, 0, -1, -2, -9), [1.0, 1.0, 0.5, 0.0, 0.0]),
    ])
    def test_unrotated_object(self, axis, heights, expected):
        obj = placed(location=(0, 0, 3), scale=(2, 1, 1))
        falloff = node_in("DIRECTIONAL", axis).execute_Directional(obj, Linear())
        assert strengths(falloff, on_z(*[3 + h for h in heights])) == pytest.approx(expected, abs=1e-6)

    def test_the_axis_turns_with_the_object(self):
        # Turned a quarter about Y, the object's Z axis points along world X.
        obj = placed(rotation=(0, math.pi / 2, 0), scale=(2, 1, 1))
        falloff = node_in("DIRECTIONAL", "Z").execute_Directional(obj, Linear())
        assert strengths(falloff, on_x(-1, 1, 3) + on_z(5)) == pytest.approx([1.0, 0.5, 0.0, 1.0], abs=1e-6)

    @pytest.mark.parametrize("scaleX, size", [(0, 0.0001), (-2, 0.0001), (0.00005, 0.0001), (3, 3)])
    def test_fade_distance_is_the_x_scale_at_least_a_ten_thousandth(self, scaleX, size, monkeypatch):
        made = []
        monkeypatch.setattr(module, "UniAxialFalloff", lambda *args: made.append(args) or UniAxialFalloff(*args))
        node_in("DIRECTIONAL").execute_Directional(placed(scale=(scaleX, 1, 1)), Linear())
        [(location, direction, given)] = made
        assert type(given) is float and given == pytest.approx(size)
        assert direction == Vector((0, 0, 1))

    def test_keywords(self):
        falloff = node_in("DIRECTIONAL").execute_Directional(interpolation=Linear(), object=placed(scale=(2, 1, 1)))
        assert strengths(falloff, on_z(1)) == [0.5]

    def test_runs_in_the_tree(self):
        node = node_in("DIRECTIONAL", "X")
        falloff = runNode(node, {"object": placed(scale=(4, 1, 1))})["falloff"]
        assert strengths(falloff, on_x(1)) == [0.75]

    def test_lookup_rotation_and_axis_are_read_in_order(self, monkeypatch):
        order = []

        obj = placed()
        real = obj.matrix_world

        class Matrix4:
            def to_translation(self):
                return real.to_translation()

            def to_scale(self):
                return real.to_scale()

            def to_euler(self, *args):
                order.append(("to_euler", args))
                return real.to_euler()

        class Holder:
            matrix_world = Matrix4()

        class Node(ObjectDrivenFalloffNode):
            @property
            def axisDirection(self):
                order.append("axis")
                return "Z"

        def eulerToDirection(rotation, axis):
            order.append("direction")
            return Vector((0, 0, 1))

        monkeypatch.setattr(module, "eulerToDirection", eulerToDirection)
        node = Node()
        node.falloffType = "DIRECTIONAL"
        node.execute_Directional(Holder(), Linear())
        assert order == [("to_euler", ()), "axis", "direction"]


@pytest.mark.parametrize("mode, args, error", [
    ("SPHERE", (object(), 1.0, Linear()), AttributeError),
    ("DIRECTIONAL", (object(), Linear()), AttributeError),
    ("SPHERE", (placed(), 1.0, None), TypeError),
    ("DIRECTIONAL", (placed(), 5), TypeError),
    ("SPHERE", (placed(), "wide", Linear()), TypeError),
    ("SPHERE", (placed(), 1.0), TypeError),
    ("DIRECTIONAL", (placed(), Linear(), 1.0), TypeError),
])
def test_errors_reach_the_caller(mode, args, error):
    node = node_in(mode)
    with pytest.raises(error):
        getattr(node, node.getExecutionFunctionName())(*args)


def test_unknown_axis_reaches_the_caller():
    node = node_in("DIRECTIONAL")
    node._propertyValues["axisDirection"] = "W"
    with pytest.raises(KeyError):
        node.execute_Directional(placed(), Linear())


def test_names_are_looked_up_when_the_node_runs(monkeypatch):
    monkeypatch.setattr(module, "UniformFalloff", lambda value: ("uniform", value))
    assert node_in("SPHERE").execute_Sphere(None, 1.0, Linear()) == ("uniform", 1)
    monkeypatch.delattr(module, "EasedFalloff")
    with pytest.raises(NameError, match="EasedFalloff"):
        node_in("SPHERE").execute_Sphere(placed(), 1.0, Linear())


def test_native_methods_check_self():
    with pytest.raises(TypeError):
        ObjectDrivenFalloffNode.execute_Sphere(object(), None, 1.0, Linear())


class _Refusing:
    def __eq__(self, other):
        raise ValueError("no comparison")


class TestHostileNodes:
    def test_a_falloff_type_whose_comparison_raises(self):
        class Odd(ObjectDrivenFalloffNode):
            falloffType = _Refusing()

        node = Odd()  # the framework reports the failing create and keeps no sockets
        for call in (node.getExecutionFunctionName, node.create, lambda: node.draw(bpy.types.UILayout())):
            with pytest.raises(ValueError):
                call()

    def test_a_layout_whose_column_is_no_layout(self):
        class Flat:
            def column(self):
                return None

        with pytest.raises(AttributeError):
            ObjectDrivenFalloffNode().draw(Flat())

    @pytest.mark.parametrize("mode, scale, error", [
        ("SPHERE", object(), AttributeError),
        ("DIRECTIONAL", object(), AttributeError),
        # A NaN fade distance, which the axial falloff refuses; the radial one takes a NaN radius.
        ("DIRECTIONAL", Vector((math.nan, 1, 1)), AssertionError),
    ])
    def test_matrices_giving_odd_scales(self, mode, scale, error):
        class Strange:
            def to_translation(self):
                return Vector((0, 0, 0))

            def to_scale(self):
                return scale

            def to_euler(self):
                return Euler((0, 0, 0))

        class Holder:
            matrix_world = Strange()

        node = node_in(mode)
        args = (Holder(), 1.0, Linear()) if mode == "SPHERE" else (Holder(), Linear())
        with pytest.raises(error):
            getattr(node, node.getExecutionFunctionName())(*args)
