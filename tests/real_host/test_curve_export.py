"""Curve export into the host's own curve objects, read back through the host's accessors; and the
stand-in curve data held against the host's."""

import math
import os
import re
import runpy
import types

import bpy
import pytest

from kalvor.data_structures.lists.core_lists import FloatList, Vector3DList
from kalvor.data_structures.splines.cubic_spline import CubicSpline
from kalvor.data_structures.splines.curve_export import setSplinesOnBlenderObject
from kalvor.data_structures.splines.linear_spline import LinearSpline
from kalvor.data_structures.splines.spline_core import Spline

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
POINTS = [(1, 2, 3), (4, 5, 6), (7, 8, 9)]
LEFT = [(0.5, -1, 2), (3.25, 4, -5e-8), (6, 1e30, 8)]
RIGHT = [(1.5, 3, 4), (-4.75, 6, 7), (8, 9, -math.inf)]


def vectors(values):
    return Vector3DList.fromValues(values)


def narrowed(values):
    """The values in single precision, as the host stores them."""
    return [tuple(v) for v in vectors(values)]


@pytest.fixture
def curve_object(curve):
    obj = bpy.data.objects.new("kalvor test curve object", curve)
    yield obj
    bpy.data.objects.remove(obj)


def exported(curve):
    """Each host spline as the host gives it back."""
    return [{
        "type": s.type,
        "cyclic": s.use_cyclic_u,
        "points": [tuple(p.co) for p in s.points],
        "bezier": [(tuple(p.co), tuple(p.handle_left), tuple(p.handle_right)) for p in s.bezier_points],
    } for s in curve.splines]


def poly(points, cyclic=False):
    return {"type": "POLY", "cyclic": cyclic, "points": [p + (1.0,) for p in narrowed(points)], "bezier": []}


def bezier(points, left, right, cyclic=False):
    return {"type": "BEZIER", "cyclic": cyclic, "points": [],
            "bezier": list(zip(narrowed(points), narrowed(left), narrowed(right)))}


def cubic(cyclic=False):
    return CubicSpline(vectors(POINTS), vectors(LEFT), vectors(RIGHT), cyclic=cyclic)


# (name, the splines handed over, what the host then holds)
EXPORTS = [
    ("linear", lambda: [LinearSpline(vectors(POINTS))], [poly(POINTS)]),
    ("cyclic linear", lambda: [LinearSpline(vectors(POINTS[:2]), cyclic=True)], [poly(POINTS[:2], True)]),
    ("cubic", lambda: [None, cubic(), None], [bezier(POINTS, LEFT, RIGHT)]),
    ("cyclic cubic", lambda: [cubic(cyclic=True)], [bezier(POINTS, LEFT, RIGHT, True)]),
    ("in order, others skipped", lambda: [cubic(), Spline(), LinearSpline(vectors(POINTS)), None, cubic(True)],
     [bezier(POINTS, LEFT, RIGHT), poly(POINTS), bezier(POINTS, LEFT, RIGHT, True)]),
    ("one point", lambda: [LinearSpline(vectors(POINTS[:1])), CubicSpline(*(vectors(POINTS[:1]),) * 3)],
     [poly(POINTS[:1]), bezier(POINTS[:1], POINTS[:1], POINTS[:1])]),
    # no points: the host takes add(-1) and the empty views as nothing, and keeps the point that
    # every new spline has
    ("no points", lambda: [LinearSpline(), CubicSpline()],
     [{"type": "POLY", "cyclic": False, "points": [(0.0, 0.0, 0.0, 0.0)], "bezier": []},
      {"type": "BEZIER", "cyclic": False, "points": [], "bezier": [((0.0,) * 3,) * 3]}]),
    ("nothing", lambda: [], []),
]


@pytest.mark.parametrize("name, splines, expected", EXPORTS, ids=[e[0] for e in EXPORTS])
def test_the_curve_holds_one_host_spline_per_exported_spline(curve_object, name, splines, expected):
    curve_object.data.splines.new("NURBS").points.add(4)  # replaced
    assert curve_object.type == "CURVE"
    assert setSplinesOnBlenderObject(curve_object, splines()) is None
    assert exported(curve_object.data) == expected


def test_many_points_arrive_exactly(curve_object):
    n = 10**4
    points, left, right = (vectors([(i * 0.1 + shift, -i / 3, i * 1e-7 - shift) for i in range(n)])
                           for shift in (0, 0.5, -0.25))
    setSplinesOnBlenderObject(curve_object, [LinearSpline(points), CubicSpline(points, left, right)])
    polySpline, bezierSpline = curve_object.data.splines
    back = FloatList(length=4 * n)
    polySpline.points.foreach_get("co", back.getMemoryView())
    assert list(back) == [c for p in points for c in (*p, 1.0)]
    for attribute, source in (("co", points), ("handle_left", left), ("handle_right", right)):
        read = Vector3DList(length=n)
        bezierSpline.bezier_points.foreach_get(attribute, read.getMemoryView())
        assert read == source, attribute


def test_a_bad_item_leaves_the_splines_before_it(curve_object):
    with pytest.raises(TypeError, match=r"^Cannot convert int to kalvor\.data_structures\.splines\.spline_core\.Spline$"):
        setSplinesOnBlenderObject(curve_object, [cubic(), 5, cubic()])
    assert exported(curve_object.data) == [bezier(POINTS, LEFT, RIGHT)]


def test_handle_lists_of_another_length_are_refused_before_the_host_is_asked(curve_object):
    spline = cubic()
    spline.leftHandles.append((1, 1, 1))
    with pytest.raises(ValueError, match="^list lengths have to be equal$"):
        setSplinesOnBlenderObject(curve_object, [LinearSpline(vectors(POINTS)), spline])
    assert exported(curve_object.data) == [poly(POINTS)]


@pytest.mark.parametrize("data", [lambda: bpy.data.meshes.new("kalvor test mesh"), lambda: None])
def test_objects_that_are_no_curve_are_not_touched(data):
    made = data()
    obj = bpy.data.objects.new("kalvor test object", made)
    try:
        assert obj.type in ("MESH", "EMPTY")
        assert setSplinesOnBlenderObject(obj, [cubic()]) is None
        assert obj.data is made
    finally:
        bpy.data.objects.remove(obj)
        if made is not None:
            bpy.data.meshes.remove(made)


# --- the stand-in curve data against the host's ---------------------------------------------------

@pytest.fixture(scope="module")
def stand_in():
    """host/bpy/_curve.py loaded on its own: inside the host, bpy is the host's."""
    return types.SimpleNamespace(**runpy.run_path(os.path.join(ROOT, "host", "bpy", "_curve.py")))


def outcome(operation, curve):
    """What an operation gives on a curve, as text (NaN is then equal to NaN): its result and the
    splines after it, or the error and the splines after it. The host pads the path in one message
    with spaces after its dot: they are left out."""
    try:
        result = operation(curve.splines)
    except Exception as error:
        result = (type(error).__name__, re.sub(r"\.\s+", ".", str(error)))
    if not isinstance(result, (tuple, list, bool, int, float, str, type(None))):
        result = type(result).__name__
    return repr((result, exported(curve)))


def bezierSpline(splines, count=2):
    spline = splines.new("BEZIER")
    spline.bezier_points.add(count)
    return spline


def polySpline(splines, count=2, kind="POLY"):
    spline = splines.new(kind)
    spline.points.add(count)
    return spline


def cyclic(value):
    def run(splines):
        spline = splines.new("POLY")
        spline.use_cyclic_u = value
        return spline.use_cyclic_u
    return run


SEQUENCES = {
    "floats": lambda n: [float(i) + 0.1 for i in range(n)],
    "ints": lambda n: list(range(n)),
    "tuple": lambda n: tuple(i / 3 for i in range(n)),
    "view": lambda n: FloatList.fromValues([i * -1.5 for i in range(n)]).getMemoryView(),
}

OPERATIONS = {
    "new kinds": lambda s: [(s.new(k).type, len(s[-1].points), len(s[-1].bezier_points)) for k in ("POLY", "BEZIER", "NURBS")],
    "new by keyword": lambda s: s.new(type="BEZIER").type,
    "new unknown kind": lambda s: s.new("CURVE"),
    "new lower case": lambda s: s.new("poly"),
    "new int": lambda s: s.new(5),
    "new without kind": lambda s: s.new(),
    "new two arguments": lambda s: s.new("POLY", "BEZIER"),
    "new wrong keyword": lambda s: s.new(kind="POLY"),
    "clear": lambda s: (s.new("POLY"), s.new("BEZIER"), s.clear())[-1],
    "clear with argument": lambda s: s.clear(True),
    "index past the end": lambda s: (s.new("POLY"), s[1])[-1],
    "negative index": lambda s: (s.new("POLY"), s.new("BEZIER"), s[-1].type)[-1],
    "add points": lambda s: [len(polySpline(s, 3).points), len(bezierSpline(s, 4).bezier_points)],
    "add zero and less": lambda s: [len(polySpline(s, c).points) for c in (0, -1, -5)]
                                   + [len(bezierSpline(s, c).bezier_points) for c in (0, -1, -2**31)],
    "add bool": lambda s: len(polySpline(s, True).points),
    "add float": lambda s: polySpline(s, 1.0),
    "add str": lambda s: bezierSpline(s, "2"),
    "add past the int range": lambda s: polySpline(s, 2**31),
    "add below the int range": lambda s: bezierSpline(s, -2**31 - 1),
    "add without count": lambda s: s.new("POLY").points.add(),
    "add two counts": lambda s: s.new("BEZIER").bezier_points.add(1, 2),
    "add by keyword": lambda s: len((s.new("POLY").points.add(count=2), s[0].points)[-1]),
    "add bezier points to a poly": lambda s: s.new("POLY").bezier_points.add(1),
    "add points to a bezier": lambda s: s.new("BEZIER").points.add(1),
    "add points to a nurbs": lambda s: len(polySpline(s, 2, "NURBS").points),
    "cyclic True": cyclic(True),
    "cyclic 1": cyclic(1),
    "cyclic 0": cyclic(0),
    "cyclic 2": cyclic(2),
    "cyclic None": cyclic(None),
    "cyclic float": cyclic(1.0),
    "cyclic str": cyclic("True"),
    "set with keywords": lambda s: polySpline(s).points.foreach_set(attr="co", seq=[0.0] * 12),
    "set one argument": lambda s: polySpline(s).points.foreach_set("co"),
    "set three arguments": lambda s: polySpline(s).points.foreach_set("co", [], 1),
    "set attribute not str": lambda s: polySpline(s).points.foreach_set(1, [0.0] * 12),
    "set unknown attribute": lambda s: polySpline(s).points.foreach_set("handle_left", [0.0] * 9),
    "set unknown bezier attribute": lambda s: bezierSpline(s).bezier_points.foreach_set("weight", [0.0] * 3),
    "set unknown attribute, empty": lambda s: polySpline(s).points.foreach_set("handle_right", []),
    "set None": lambda s: polySpline(s).points.foreach_set("co", None),
    "set a generator": lambda s: polySpline(s).points.foreach_set("co", (0.0 for _ in range(12))),
    "set strings": lambda s: polySpline(s).points.foreach_set("co", ["1"] * 12),
    "set nested": lambda s: polySpline(s).points.foreach_set("co", [[0.0] * 4] * 3),
    "set bezier nested": lambda s: bezierSpline(s).bezier_points.foreach_set("co", [[0.0]] * 9),
    "set some no numbers": lambda s: polySpline(s).points.foreach_set("co", [1, "a", 3, None] * 3),
    "set some no numbers, short": lambda s: bezierSpline(s).bezier_points.foreach_set("handle_left", [1, "a", 3, None]),
    "set bezier strings": lambda s: bezierSpline(s).bezier_points.foreach_set("co", "abcdefghi"),
    "set big and odd values": lambda s: polySpline(s, 0).points.foreach_set("co", [1e300, -1e300, math.nan, 0.1]),
}
for kind, make in SEQUENCES.items():
    for extra in (-5, -1, 0, 1, 4):
        OPERATIONS[f"set poly co, {kind}, {extra:+}"] = (
            lambda s, make=make, extra=extra: polySpline(s).points.foreach_set("co", make(12 + extra)))
        for attribute in ("co", "handle_left", "handle_right"):
            OPERATIONS[f"set bezier {attribute}, {kind}, {extra:+}"] = (
                lambda s, make=make, extra=extra, attribute=attribute:
                bezierSpline(s).bezier_points.foreach_set(attribute, make(9 + extra)))
    OPERATIONS[f"set poly co, {kind}, empty"] = lambda s, make=make: polySpline(s).points.foreach_set("co", make(0))
    OPERATIONS[f"set bezier co, {kind}, empty"] = (
        lambda s, make=make: bezierSpline(s).bezier_points.foreach_set("co", make(0)))


@pytest.mark.parametrize("name", list(OPERATIONS))
def test_the_stand_in_answers_as_the_host(curve, stand_in, name):
    operation = OPERATIONS[name]
    assert outcome(operation, stand_in.Curve()) == outcome(operation, curve)


def test_the_stand_in_offers_the_hosts_kinds(stand_in):
    kinds = bpy.types.Spline.bl_rna.properties["type"].enum_items.keys()
    assert tuple(kinds) == stand_in._KINDS
