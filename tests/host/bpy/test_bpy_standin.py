"""The host stand-in: property constructors, registration, per-node values, layouts, objects."""

import copy
import math

import pytest

import bpy
from bpy.props import BoolProperty, EnumProperty, FloatProperty, IntProperty, StringProperty
from mathutils import Matrix, Vector

ITEMS = [("A", "A", "", "NONE", 0), ("B", "Bee", "second", 1), ("C", "C", "")]


def nodeClass(**annotations):
    return type("Probe", (bpy.types.Node,), {"__annotations__": annotations})


class TestConstructors:
    @pytest.mark.parametrize("make, default", [
        (lambda: BoolProperty(), False), (lambda: IntProperty(), 0), (lambda: FloatProperty(), 0.0),
        (lambda: StringProperty(), ""), (lambda: EnumProperty(items=ITEMS), "A"),
        (lambda: EnumProperty(items=ITEMS, default="C"), "C"),
        (lambda: IntProperty(default=7, min=0, max=5), 5),
        (lambda: EnumProperty(items=[]), ""),
    ])
    def test_defaults(self, make, default):
        node = nodeClass(p=make())()
        assert node.p == default and type(node.p) is type(default)

    @pytest.mark.parametrize("make", [
        lambda: BoolProperty(default=2), lambda: BoolProperty(defualt=True),
        lambda: IntProperty(default=1.5), lambda: StringProperty(default=None),
        lambda: EnumProperty(items=ITEMS, default="D"), lambda: EnumProperty(),
        lambda: EnumProperty(items=[("A", "A")]), lambda: EnumProperty(items=[("A", "A", ""), ("A", "B", "")]),
        lambda: EnumProperty(items=[("A", "A", "", 0.5)]), lambda: BoolProperty(update=3),
        lambda: EnumProperty(items=5), lambda: BoolProperty(name=1),
    ])
    def test_refused_arguments(self, make):
        with pytest.raises(TypeError):
            make()

    def test_star_import_gives_the_constructors_only(self):
        scope = {}
        exec("from bpy.props import *", scope)
        assert sorted(name for name in scope if not name.startswith("__")) == [
            "BoolProperty", "EnumProperty", "FloatProperty", "IntProperty", "StringProperty"]


FLOAT_MAX = 3.4028234663852886e+38


class TestValues:
    def test_values_are_per_node(self):
        cls = nodeClass(flag=BoolProperty())
        first, second = cls(), cls()
        first.flag = True
        assert (first.flag, second.flag) == (True, False)

    @pytest.mark.parametrize("annotation, value, stored", [
        (BoolProperty(), 1, True), (BoolProperty(), 0, False),
        (IntProperty(min=-3, max=3), 10, 3), (IntProperty(min=-3, max=3), -10, -3),
        (IntProperty(), True, 1), (FloatProperty(), 1, 1.0), (FloatProperty(), 0.1, 0.10000000149011612),
        (FloatProperty(max=2.0), math.inf, 2.0), (StringProperty(), "x", "x"),
        (FloatProperty(), True, 1.0), (FloatProperty(), 1e300, FLOAT_MAX), (FloatProperty(), -math.inf, -FLOAT_MAX),
        (FloatProperty(), 2 ** 200, FLOAT_MAX), (FloatProperty(), 1e-50, 0.0),
        (EnumProperty(items=ITEMS), "B", "B"),
    ])
    def test_assignment_converts_as_the_host(self, annotation, value, stored):
        node = nodeClass(p=annotation)()
        node.p = value
        assert node.p == stored and type(node.p) is type(stored)

    @pytest.mark.parametrize("annotation, value, error", [
        (BoolProperty(), 2, TypeError), (BoolProperty(), "yes", TypeError),
        (IntProperty(), 1.0, TypeError), (IntProperty(), 2 ** 31, ValueError),
        (IntProperty(), -2 ** 31 - 1, ValueError), (FloatProperty(), 2 ** 2000, TypeError),
        (FloatProperty(), "1", TypeError), (StringProperty(), 3, TypeError),
        (EnumProperty(items=ITEMS), "D", TypeError), (EnumProperty(items=ITEMS), None, TypeError),
    ])
    def test_refused_values_leave_the_old_one(self, annotation, value, error):
        node = nodeClass(p=annotation)()
        before = node.p
        with pytest.raises(error):
            node.p = value
        assert node.p == before

    def test_update_runs_on_every_assignment_with_node_and_context(self):
        seen = []
        cls = nodeClass(mode=EnumProperty(items=ITEMS, update=lambda node, context: seen.append(
            (node, context, node.mode))))
        node = cls()
        node.mode = "C"
        node.mode = "C"
        assert seen == [(node, bpy.context, "C")] * 2

    def test_properties_come_from_registration(self):
        cls = nodeClass(flag=BoolProperty(default=True))
        assert not bpy.utils.isRegistered(cls)
        bpy.utils.register_class(cls)
        assert cls.flag.default is True
        with pytest.raises(ValueError):
            bpy.utils.register_class(cls)
        bpy.utils.unregister_class(cls)
        assert not hasattr(cls, "flag")

    def test_subclasses_inherit_properties_unless_they_define_the_name(self):
        base = nodeClass(flag=BoolProperty(default=True), mode=EnumProperty(items=ITEMS))
        base()
        plain = type("Plain", (base,), {})
        overriding = type("Overriding", (base,), {"flag": property(lambda self: "own")})
        node = plain()
        node.mode = "B"
        assert (node.flag, node.mode) == (True, "B")
        assert overriding().flag == "own" and overriding().mode == "A"

    def test_copy_calls_the_copy_hook_on_the_new_node(self):
        seen = []
        cls = type("Copied", (bpy.types.Node,), {"__annotations__": {"n": IntProperty()},
                                                   "copy": lambda self, source: seen.append((self, source))})
        source = cls()
        source.n = 4
        duplicate = copy.copy(source)
        assert duplicate.n == 4 and seen == [(duplicate, source)]
        duplicate.n = 5
        assert source.n == 4


class TestLayout:
    def test_calls_are_recorded_with_sub_layouts(self):
        layout = bpy.types.UILayout()
        row = layout.row(align=True)
        row.prop("node", "mode", text="", icon="TRIA_LEFT")
        column = layout.column()
        column.active = False
        column.label(text="Message", icon="ERROR")
        kind, _, options = layout.calls[0]
        assert kind == "row" and options["align"] is True and options["layout"] is row
        assert row.calls == [("prop", ("node", "mode"), {"text": "", "icon": "TRIA_LEFT", "expand": False})]
        assert column.calls == [("label", ("Message",), {"icon": "ERROR"})] and not column.active


class TestObject:
    @pytest.mark.parametrize("attribute", ["matrix_basis", "matrix_parent_inverse", "matrix_world"])
    def test_matrices_are_copied_in_and_out(self, attribute):
        obj = bpy.types.Object()
        matrix = Matrix.Translation((1, 2, 3))
        setattr(obj, attribute, matrix)
        matrix[0][3] = 9
        assert getattr(obj, attribute) == Matrix.Translation((1, 2, 3))
        getattr(obj, attribute)[0][3] = 7
        assert getattr(obj, attribute) == Matrix.Translation((1, 2, 3))

    # As the host has it for an object without a parent, before the scene is evaluated again.
    @pytest.mark.parametrize("assigned, changed", [
        ("matrix_world", {"matrix_world", "matrix_local", "matrix_basis"}),
        ("matrix_local", {"matrix_basis"}),
        ("matrix_basis", {"matrix_basis"}),
        ("matrix_parent_inverse", {"matrix_parent_inverse"}),
    ])
    def test_what_each_assignment_changes(self, assigned, changed):
        obj = bpy.types.Object()
        setattr(obj, assigned, Matrix.Translation((1, 2, 3)))
        assert {name for name in bpy.types.Object._MATRICES
                if getattr(obj, name) != Matrix.Identity(4)} == changed

    # As the host reads them: column after column.
    @pytest.mark.parametrize("value", [((1, 0, 0, 0), (0, 1, 0, 0), (0, 0, 1, 0), (5, 6, 7, 1)),
                                       [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [5, 6, 7, 1]]])
    def test_matrices_take_nested_sequences_as_columns(self, value):
        obj = bpy.types.Object()
        obj.matrix_world = value
        assert obj.matrix_world == Matrix.Translation((5, 6, 7))

    @pytest.mark.parametrize("value, error", [
        (None, ValueError), (Matrix.Identity(3), ValueError), (5, ValueError),
        (((1, 0, 0),) * 4, ValueError), (((1, 0, 0, 0),) * 3, ValueError),
        (((1, 0, 0, "0"),) * 4, TypeError), (tuple(range(16)), TypeError),
    ])
    def test_matrices_refuse_other_values(self, value, error):
        obj = bpy.types.Object()
        with pytest.raises(error):
            obj.matrix_world = value
        assert obj.matrix_world == obj.matrix_basis == Matrix.Identity(4)

    def test_keyframes_of_location_rotation_and_scale(self):
        obj = bpy.types.Object()
        obj.matrix_basis = Matrix.Translation((1, 2, 3))
        for path in ("location", "rotation_euler", "scale"):
            assert obj.keyframe_insert(path)
        assert [path for path, _ in obj.keyframes] == ["location", "rotation_euler", "scale"]
        assert obj.keyframes[0][1] == Vector((1, 2, 3))
        with pytest.raises(TypeError):
            obj.keyframe_insert("colour")
