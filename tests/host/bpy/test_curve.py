"""The stand-in curve data: splines with their points, use_cyclic_u, add and foreach_set, and the
object that holds curve data.

Values below are the host's own answers (tests/real_host holds the stand-in against the host)."""

import array
import math

import pytest

import bpy
from kalvor.data_structures.lists.core_lists import FloatList


def spline(kind, count):
    made = bpy.types.Curve().splines.new(kind)
    (made.bezier_points if kind == "BEZIER" else made.points).add(count - 1)
    return made


def cos(points):
    return [tuple(p.co) for p in points]


class TestObjects:
    def test_the_data_gives_the_type(self):
        obj = bpy.types.Object("o")
        assert obj.type == "EMPTY" and obj.data is None
        obj.data = curve = bpy.types.Curve()
        assert obj.type == "CURVE" and obj.data is curve
        obj.data = None
        assert obj.type == "EMPTY"

    def test_type_and_splines_are_read_only_and_data_must_be_data(self):
        obj = bpy.types.Object("o")
        obj.data = bpy.types.Curve()
        with pytest.raises(AttributeError):
            obj.type = "MESH"
        with pytest.raises(AttributeError):
            obj.data.splines = None
        with pytest.raises(TypeError):
            obj.data = 5
        assert obj.type == "CURVE"


class TestSplines:
    @pytest.mark.parametrize("kind, points, bezier", [("POLY", 1, 0), ("BEZIER", 0, 1), ("NURBS", 1, 0)])
    def test_a_new_spline_holds_one_point_at_the_origin(self, kind, points, bezier):
        curve = bpy.types.Curve()
        made = curve.splines.new(kind)
        assert list(curve.splines) == [made] and curve.splines[-1] is made
        assert (made.type, made.use_cyclic_u, len(made.points), len(made.bezier_points)) == (kind, False, points, bezier)
        assert cos(made.points) == [(0.0,) * 4] * points
        assert [(tuple(p.co), tuple(p.handle_left), tuple(p.handle_right)) for p in made.bezier_points] == [((0.0,) * 3,) * 3] * bezier

    @pytest.mark.parametrize("args, kwargs, error, message", [
        (("CURVE",), {}, TypeError, """enum "CURVE" not found in ('POLY', 'BEZIER', 'NURBS')"""),
        ((5,), {}, TypeError, "expected a string enum, not int"),
        ((), {}, TypeError, 'required parameter "type" not specified'),
        ((), {"kind": "POLY"}, TypeError, 'required parameter "type" not specified'),
        (("POLY", "POLY"), {}, TypeError, "takes at most 1 arguments, got 2"),
    ])
    def test_new_refuses(self, args, kwargs, error, message):
        curve = bpy.types.Curve()
        with pytest.raises(error) as caught:
            curve.splines.new(*args, **kwargs)
        assert str(caught.value).startswith("CurveSplines.new(): ") and str(caught.value).endswith(message)
        assert len(curve.splines) == 0

    def test_clear_removes_every_spline(self):
        curve = bpy.types.Curve()
        curve.splines.new(type="POLY")
        curve.splines.new("BEZIER")
        assert curve.splines.clear() is None and len(curve.splines) == 0
        with pytest.raises(TypeError, match="takes at most 0 arguments, got 1"):
            curve.splines.clear(1)

    @pytest.mark.parametrize("value, stored", [(True, True), (False, False), (1, True), (0, False)])
    def test_cyclic_takes_bools_and_0_or_1(self, value, stored):
        made = spline("POLY", 1)
        made.use_cyclic_u = value
        assert made.use_cyclic_u is stored

    @pytest.mark.parametrize("value", [2, -1, 1.0, None, "True"])
    def test_cyclic_refuses_anything_else(self, value):
        made = spline("BEZIER", 1)
        with pytest.raises(TypeError, match=f"expected True/False or 0/1, not {type(value).__name__}$"):
            made.use_cyclic_u = value
        assert made.use_cyclic_u is False


class TestAdd:
    @pytest.mark.parametrize("count, length", [(3, 4), (True, 2), (0, 1), (-1, 1), (-2**31, 1)])
    def test_adds_count_points_and_none_for_less_than_one(self, count, length):
        for kind in ("POLY", "BEZIER"):
            made = spline(kind, 1)
            points = made.bezier_points if kind == "BEZIER" else made.points
            assert points.add(count) is None and len(points) == length
            assert points.calls == [("add", 0), ("add", count)]

    @pytest.mark.parametrize("count, error, message", [
        (1.0, TypeError, "expected an int type, not float"),
        ("2", TypeError, "expected an int type, not str"),
        (2**31, ValueError, "value not in 'int' range ((-0x7fffffff - 1), 0x7fffffff)"),
        (-2**31 - 1, ValueError, "value not in 'int' range ((-0x7fffffff - 1), 0x7fffffff)"),
    ])
    def test_refused_counts(self, count, error, message):
        points = spline("POLY", 2).points
        with pytest.raises(error) as caught:
            points.add(count)
        assert str(caught.value) == f'SplinePoints.add(): error with argument 1, "count" -  Function.count {message}'
        assert len(points) == 2

    def test_each_collection_takes_points_of_its_kind_only(self):
        with pytest.raises(RuntimeError, match="^Error: Only Bezier splines can be added\n$"):
            spline("POLY", 1).bezier_points.add(1)
        with pytest.raises(RuntimeError, match="^Error: Bezier spline cannot have points added\n$"):
            spline("BEZIER", 1).points.add(1)


FLOATS = [0.1, -2.5, 1e300, -1e-50, math.inf, 7, True, 3.25, -0.0, 5, 6, 1 / 3]
STORED = list(array.array("f", FLOATS))  # single precision, beyond its range infinite


class TestForeachSet:
    @pytest.mark.parametrize("make", [list, tuple, lambda v: array.array("d", v),
                                      lambda v: FloatList.fromValues(v).getMemoryView()])
    def test_poly_co_takes_four_floats_a_point_in_single_precision(self, make):
        points = spline("POLY", 3).points
        values = make(FLOATS)
        assert points.foreach_set("co", values) is None
        assert cos(points) == [tuple(STORED[i:i + 4]) for i in (0, 4, 8)]
        assert points.calls[-1] == ("foreach_set", "co", values)  # the very object handed in

    @pytest.mark.parametrize("size", [1, 11, 13, 16])
    def test_poly_co_of_another_size_is_refused_whole(self, size):
        points = spline("POLY", 3).points
        with pytest.raises(RuntimeError, match="^internal error setting the array$"):
            points.foreach_set("co", [1.0] * size)
        assert cos(points) == [(0.0,) * 4] * 3

    @pytest.mark.parametrize("attribute", ["co", "handle_left", "handle_right"])
    @pytest.mark.parametrize("size, filled", [(9, 3), (10, 3), (30, 3), (8, 2), (3, 1), (2, 0)])
    def test_bezier_attributes_fill_whole_points_while_values_last(self, attribute, size, filled):
        points = spline("BEZIER", 3).bezier_points
        values = [float(i + 1) for i in range(size)]
        if filled < 3:
            with pytest.raises(RuntimeError, match="^internal error setting the array$"):
                points.foreach_set(attribute, values)
        else:
            points.foreach_set(attribute, values)
        got = [tuple(getattr(p, attribute)) for p in points]
        assert got == [tuple(values[3 * i:3 * i + 3]) for i in range(filled)] + [(0.0,) * 3] * (3 - filled)
        others = {"co", "handle_left", "handle_right"} - {attribute}
        assert all(tuple(getattr(p, other)) == (0.0,) * 3 for p in points for other in others)

    def test_no_numbers_are_written_as_minus_one_and_then_refused(self):
        points = spline("POLY", 3).points
        with pytest.raises(TypeError, match="^couldn't access the py sequence$"):
            points.foreach_set("co", [1, "a", 3, None] * 3)
        assert cos(points) == [(1.0, -1.0, 3.0, -1.0)] * 3

    @pytest.mark.parametrize("sequence", [None, 5, (x for x in [1.0] * 12)])
    def test_what_has_no_length_is_refused_untouched(self, sequence):
        points = spline("POLY", 3).points
        with pytest.raises(TypeError, match="^couldn't access the py sequence$"):
            points.foreach_set("co", sequence)
        assert cos(points) == [(0.0,) * 4] * 3

    @pytest.mark.parametrize("kind, attribute", [("POLY", "co"), ("POLY", "handle_left"), ("BEZIER", "radius")])
    def test_an_empty_sequence_writes_nothing_for_any_attribute(self, kind, attribute):
        made = spline(kind, 2)
        points = made.bezier_points if kind == "BEZIER" else made.points
        assert points.foreach_set(attribute, FloatList().getMemoryView()) is None
        assert all(set(p.co) == {0.0} for p in points)

    @pytest.mark.parametrize("kind, attribute, path", [("POLY", "handle_left", "points"),
                                                       ("BEZIER", "weight", "bezier_points")])
    def test_unknown_attributes(self, kind, attribute, path):
        made = spline(kind, 1)
        points = made.bezier_points if kind == "BEZIER" else made.points
        with pytest.raises(AttributeError) as caught:
            points.foreach_set(attribute, [0.0] * 4)
        assert str(caught.value) == f"foreach_get/set 'Spline.{path}[...]' elements have no attribute '{attribute}'"

    @pytest.mark.parametrize("args, kwargs, message", [
        (("co",), {}, "foreach_get/set() takes exactly 2 arguments (1 given)"),
        (("co", [], 1), {}, "foreach_get/set() takes exactly 2 arguments (3 given)"),
        ((), {"attr": "co", "seq": []}, "foreach_set() takes no keyword arguments"),
        ((1, []), {}, "foreach_get/set() argument 1 must be str, not int"),
    ])
    def test_argument_errors(self, args, kwargs, message):
        with pytest.raises(TypeError) as caught:
            spline("POLY", 1).points.foreach_set(*args, **kwargs)
        assert str(caught.value) == message
