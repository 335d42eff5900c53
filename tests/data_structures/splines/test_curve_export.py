"""setSplinesOnBlenderObject: one host spline per cubic and linear spline, in order, handed over as
memory views; the checks in their order; host calls that run Python code in between."""

import types

import numpy
import pytest

import bpy
from kalvor.data_structures.lists.core_lists import FloatList, Vector3DList
from kalvor.data_structures.splines.cubic_spline import CubicSpline
from kalvor.data_structures.splines.curve_export import setSplinesOnBlenderObject
from kalvor.data_structures.splines.linear_spline import LinearSpline
from kalvor.data_structures.splines.spline_core import Spline

POINTS = [(1, 2, 3), (4, 5, 6), (7, 8, 9)]
LEFT = [(0.5, -1, 2), (3.25, 4, -5e-8), (6, 0.1, 8)]
RIGHT = [(1.5, 3, 4), (-4.75, 6, 7), (8, 9, -1e30)]
SPLINE = "kalvor.data_structures.splines.spline_core.Spline"
VECTORS = "kalvor.data_structures.lists.core_lists.Vector3DList"


def vectors(values):
    return Vector3DList.fromValues(values)


def cubic(cyclic=False, points=POINTS, left=LEFT, right=RIGHT):
    return CubicSpline(vectors(points), vectors(left), vectors(right), cyclic=cyclic)


def linear(cyclic=False, points=POINTS):
    return LinearSpline(vectors(points), cyclic=cyclic)


def curveObject(*kinds):
    """A curve object already holding splines of the given kinds."""
    obj = bpy.types.Object("curve")
    obj.data = bpy.types.Curve()
    for kind in kinds:
        obj.data.splines.new(kind)
    return obj


def address(buffer):
    return numpy.frombuffer(buffer, dtype=numpy.float32).ctypes.data


def singles(values):
    return [tuple(v) for v in vectors(values)]


def exported(obj):
    """Each host spline as (kind, cyclic, its points' values)."""
    result = []
    for s in obj.data.splines:
        if s.type == "BEZIER":
            values = [(tuple(p.co), tuple(p.handle_left), tuple(p.handle_right)) for p in s.bezier_points]
        else:
            values = [tuple(p.co) for p in s.points]
        result.append((s.type, s.use_cyclic_u, values))
    return result


def polyOf(points=POINTS, cyclic=False):
    return ("POLY", cyclic, [p + (1.0,) for p in singles(points)])


def bezierOf(points=POINTS, left=LEFT, right=RIGHT, cyclic=False):
    return ("BEZIER", cyclic, list(zip(singles(points), singles(left), singles(right))))


class TestExport:
    def test_a_linear_spline_becomes_a_poly_spline_with_weights_one(self):
        obj = curveObject()
        assert setSplinesOnBlenderObject(obj, [linear()]) is None
        (made,) = obj.data.splines
        assert exported(obj) == [("POLY", False, [(1, 2, 3, 1), (4, 5, 6, 1), (7, 8, 9, 1)])]
        (add, (call, attribute, view)) = made.points.calls
        assert add == ("add", 2) and (call, attribute) == ("foreach_set", "co")
        assert list(view) == [1, 2, 3, 1, 4, 5, 6, 1, 7, 8, 9, 1] and made.bezier_points.calls == []

    def test_a_cubic_spline_hands_over_views_of_its_own_lists(self):
        spline = cubic()
        obj = curveObject()
        setSplinesOnBlenderObject(obj, [None, spline, None])
        assert exported(obj) == [bezierOf()]
        (made,) = obj.data.splines
        calls = made.bezier_points.calls
        assert calls[0] == ("add", 2) and made.points.calls == []
        assert [c[1] for c in calls[1:]] == ["co", "handle_left", "handle_right"]
        lists = [spline.points, spline.leftHandles, spline.rightHandles]
        assert [address(c[2]) for c in calls[1:]] == [address(lst.getMemoryView()) for lst in lists]

    @pytest.mark.parametrize("make, kind", [(linear, "POLY"), (cubic, "BEZIER")])
    @pytest.mark.parametrize("cyclic", [True, False])
    def test_use_cyclic_u_follows_the_spline(self, make, kind, cyclic):
        obj = curveObject()
        setSplinesOnBlenderObject(obj, [make(cyclic)])
        assert [(s.type, s.use_cyclic_u) for s in obj.data.splines] == [(kind, cyclic)]
        assert type(obj.data.splines[0].use_cyclic_u) is bool

    def test_items_in_order_replace_the_curves_splines(self):
        class MyCubic(CubicSpline):
            pass

        class MyLinear(LinearSpline):
            pass

        class MySpline(Spline):
            pass

        obj = curveObject("NURBS", "BEZIER")
        splines = [linear(points=POINTS[:2]), Spline(), MyCubic(vectors(POINTS), vectors(LEFT), vectors(RIGHT)),
                   None, MySpline(), MyLinear(vectors(POINTS)), cubic(True)]
        setSplinesOnBlenderObject(obj, splines)
        assert exported(obj) == [polyOf(POINTS[:2]), bezierOf(), polyOf(), bezierOf(cyclic=True)]

    def test_the_same_spline_twice_gives_two_host_splines(self):
        spline = linear()
        obj = curveObject()
        setSplinesOnBlenderObject(obj, [spline, spline])
        assert exported(obj) == [polyOf(), polyOf()]

    @pytest.mark.parametrize("splines", [[], [None, Spline()]])
    def test_nothing_to_export_leaves_the_curve_empty(self, splines):
        obj = curveObject("POLY", "BEZIER")
        setSplinesOnBlenderObject(obj, splines)
        assert len(obj.data.splines) == 0

    def test_values_pass_bit_for_bit(self):
        n = 10**5
        rng = numpy.random.default_rng(3)
        rows = rng.standard_normal((n, 3)).astype(numpy.float32) * numpy.float32(1e20)
        rows[:4] = [[numpy.inf, -numpy.inf, numpy.nan], [-0.0, 1e-45, 3.4028235e38], [0.1, 0.2, 0.3], [0, 0, 0]]
        points = Vector3DList(length=n)
        numpy.frombuffer(points.getMemoryView(), dtype=numpy.float32)[:] = rows.ravel()
        obj = curveObject()
        setSplinesOnBlenderObject(obj, [LinearSpline(points)])
        view = obj.data.splines[0].points.calls[-1][2]
        got = numpy.frombuffer(view, dtype=numpy.float32).reshape(n, 4)
        assert got[:, :3].tobytes() == rows.tobytes() and set(got[:, 3]) == {1.0}

    @pytest.mark.parametrize("make, kind, point", [(LinearSpline, "POLY", (0.0,) * 4),
                                                   (CubicSpline, "BEZIER", ((0.0,) * 3,) * 3)])
    def test_a_spline_without_points_asks_for_minus_one(self, make, kind, point):
        obj = curveObject()
        setSplinesOnBlenderObject(obj, [make()])
        (made,) = obj.data.splines
        calls = made.bezier_points.calls if kind == "BEZIER" else made.points.calls
        assert calls[0] == ("add", -1) and all(len(c[2]) == 0 for c in calls[1:])
        # as in the host: no points added, nothing written, the new spline's own point stays
        assert exported(obj) == [(kind, False, [point])]


class TestChecks:
    @pytest.mark.parametrize("splines, got", [((), "tuple"), (None, "NoneType"), (Vector3DList(), VECTORS),
                                              (type("MyList", (list,), {})(), "MyList")])
    @pytest.mark.parametrize("obj", [None, "curve"])
    def test_splines_must_be_exactly_a_list_before_anything_is_touched(self, splines, got, obj):
        target = curveObject("POLY") if obj else None
        with pytest.raises(TypeError) as caught:
            setSplinesOnBlenderObject(target, splines)
        assert str(caught.value) == f"Argument 'splines' has incorrect type (expected list, got {got})"
        if target is not None:
            assert len(target.data.splines) == 1

    def test_no_object_does_nothing(self):
        assert setSplinesOnBlenderObject(None, [cubic(), 5]) is None

    @pytest.mark.parametrize("kind", ["MESH", "EMPTY", "curve", "CURVE ", None, 5])
    def test_objects_of_another_type_are_not_touched(self, kind):
        class Untouchable:
            @property
            def splines(self):
                raise AssertionError("the curve data was read")

        obj = types.SimpleNamespace(type=kind, data=Untouchable())
        assert setSplinesOnBlenderObject(obj, [cubic(), 5]) is None

    def test_an_empty_object_is_not_touched(self):
        assert setSplinesOnBlenderObject(bpy.types.Object("empty"), [cubic()]) is None

    @pytest.mark.parametrize("bad, name", [(5, "int"), ("POLY", "str"), (Vector3DList(), VECTORS),
                                           (bpy.types.Curve().splines.new("POLY"), "Spline")])
    def test_an_item_that_is_no_spline_stops_the_export_there(self, bad, name):
        obj = curveObject("POLY", "POLY")
        with pytest.raises(TypeError) as caught:
            setSplinesOnBlenderObject(obj, [cubic(), bad, cubic()])
        assert str(caught.value) == f"Cannot convert {name} to {SPLINE}"
        assert exported(obj) == [bezierOf()]

    @pytest.mark.parametrize("resize", [
        lambda s: s.leftHandles.append((1, 1, 1)),
        lambda s: s.rightHandles.clear(),
        lambda s: s.points.extend(vectors([(0, 0, 0)] * 2)),
    ])
    def test_handle_lists_of_another_length_are_refused_before_the_host_is_asked(self, resize):
        spline = cubic()
        resize(spline)
        obj = curveObject()
        with pytest.raises(ValueError, match="^list lengths have to be equal$"):
            setSplinesOnBlenderObject(obj, [linear(), spline, linear()])
        assert exported(obj) == [polyOf()]

    @pytest.mark.parametrize("args, kwargs, message", [
        ((None,), {}, "missing 1 required positional argument: 'splines'"),
        ((), {}, "missing 2 required positional arguments: 'object' and 'splines'"),
        ((None, [], 1), {}, "takes 2 positional arguments but 3 were given"),
        ((None,), {"objects": []}, "got an unexpected keyword argument 'objects'"),
        ((None, []), {"object": None}, "got multiple values for argument 'object'"),
    ])
    def test_arguments_bind_as_in_the_interpreter(self, args, kwargs, message):
        with pytest.raises(TypeError) as caught:
            setSplinesOnBlenderObject(*args, **kwargs)
        assert str(caught.value) == "setSplinesOnBlenderObject() " + message

    def test_keywords(self):
        obj = curveObject()
        assert setSplinesOnBlenderObject(splines=[linear()], object=obj) is None
        assert exported(obj) == [polyOf()]


class TestHostAnswers:
    @pytest.mark.parametrize("obj, error", [
        (types.SimpleNamespace(), AttributeError),
        (types.SimpleNamespace(type="CURVE"), AttributeError),
        (types.SimpleNamespace(type="CURVE", data=None), AttributeError),
        (types.SimpleNamespace(type="CURVE", data=types.SimpleNamespace(splines=())), AttributeError),
    ])
    def test_host_errors_propagate(self, obj, error):
        with pytest.raises(error):
            setSplinesOnBlenderObject(obj, [])

    def test_a_type_that_fails_to_compare_propagates(self):
        class Odd(str):
            def __ne__(self, other):
                raise KeyError("compared")

        with pytest.raises(KeyError, match="compared"):
            setSplinesOnBlenderObject(types.SimpleNamespace(type=Odd("CURVE")), [])

    def test_a_host_error_leaves_what_was_done(self):
        obj = curveObject()
        too_short = linear()
        with pytest.raises(RuntimeError, match="internal error setting the array"):
            setSplinesOnBlenderObject(obj, [linear(), MemoryViewOf([1.0] * 5).spline(), too_short])
        # the second host spline was made, grew its points and took the one whole point it was
        # given before the host refused; its handles were never asked for
        zero = (0.0,) * 3
        assert exported(obj) == [polyOf(), ("BEZIER", False, [((1.0,) * 3, zero, zero)] + [(zero,) * 3] * 2)]

    def test_a_subclass_answers_getMemoryView(self):
        obj = curveObject()
        spline = MemoryViewOf([float(i) for i in range(9)]).spline()
        setSplinesOnBlenderObject(obj, [spline])
        assert exported(obj) == [bezierOf(points=[(0, 1, 2), (3, 4, 5), (6, 7, 8)])]
        assert spline.points.asked == 1


class MemoryViewOf(Vector3DList):
    """Points whose getMemoryView answers with other values: the export asks through the list."""

    def __new__(cls, values):
        made = super().__new__(cls, length=3)
        made.values = values
        made.asked = 0
        return made

    def getMemoryView(self):
        self.asked += 1
        return self.values

    def spline(self):
        return CubicSpline(self, vectors(LEFT), vectors(RIGHT))


class Hooked:
    """A host object that runs `hook(name, args)` before each of its calls and attribute writes, as
    a real host call may run Python code; the host objects it hands out are hooked too."""

    def __init__(self, target, hook):
        object.__setattr__(self, "_target", target)
        object.__setattr__(self, "_hook", hook)

    def __getattr__(self, name):
        value = getattr(self._target, name)
        if not callable(value):
            return hooked(value, self._hook)

        def call(*args):
            self._hook(name, args)
            return hooked(value(*args), self._hook)
        return call

    def __setattr__(self, name, value):
        self._hook(name, (value,))
        setattr(self._target, name, value)


def hooked(value, hook):
    return Hooked(value, hook) if type(value).__module__ == bpy.types.Curve.__module__ else value


def hookedObject(curve, hook):
    return types.SimpleNamespace(type="CURVE", data=types.SimpleNamespace(splines=Hooked(curve.splines, hook)))


def once(event, action):
    """A hook that runs action(splines) at the first call of `event`."""
    done = []

    def hook(name, args, splines):
        if name == event and not done:
            done.append(name)
            action(splines)
    return hook


ZERO = (0.0,) * 3

# (name, the spline, the event, what runs then, what the curve holds afterwards)
REENTRANT = [
    ("the list of splines emptied while the host makes one", cubic, "new", lambda s: s.clear(), [bezierOf()]),
    ("more splines appended while the host makes one", cubic, "new", lambda s: s.append(linear()),
     [bezierOf(), polyOf()]),
    ("an item replaced after the curve was cleared", cubic, "clear", lambda s: s.__setitem__(0, linear()),
     [polyOf()]),
    ("the spline made cyclic while the host makes it", cubic, "new", lambda s: setattr(s[0], "cyclic", True),
     [bezierOf(cyclic=True)]),
    ("a cubic re-initialised while its points are added", cubic, "add", lambda s: s[0].__init__(),
     [bezierOf()]),
    ("a cubic's points emptied while they are added", cubic, "add", lambda s: s[0].points.clear(),
     [("BEZIER", False, [(ZERO,) + b[1:] for b in bezierOf()[2]])]),
    ("a cubic's handles moved while its points are set", cubic, "foreach_set",
     lambda s: s[0].leftHandles.extend(vectors([(9, 9, 9)] * 1000)), [bezierOf()]),
    ("a linear spline emptied while the host makes it", linear, "new", lambda s: s[0].points.clear(),
     [polyOf()]),
    ("a linear spline re-initialised while its points are added", linear, "add",
     lambda s: s[0].__init__(vectors(POINTS[:1])), [polyOf()]),
]


@pytest.mark.parametrize("name, make, event, action, expected", REENTRANT, ids=[r[0] for r in REENTRANT])
def test_host_calls_that_run_python_code(name, make, event, action, expected):
    curve = bpy.types.Curve()
    splines = [make()]  # the list holds the only reference
    hook = once(event, action)
    setSplinesOnBlenderObject(hookedObject(curve, lambda n, a: hook(n, a, splines)), splines)
    assert exported(types.SimpleNamespace(data=curve)) == expected


def test_random_arguments_never_crash():
    """Anything in either argument: the call returns or raises one of the errors a caller sees."""
    import random

    rng = random.Random(2718)

    def resized():
        s = cubic()
        s.rightHandles.append((1, 2, 3))
        return s

    items = [lambda: None, lambda: 5, lambda: "x", Spline, cubic, linear, CubicSpline, LinearSpline, resized,
             lambda: MemoryViewOf(rng.choice([None, "abc", [1.0] * rng.randrange(12), object(), 3.5])).spline(),
             lambda: curveObject("POLY")]
    objects = [lambda: None, curveObject, lambda: curveObject("BEZIER", "NURBS"), lambda: 5,
               lambda: types.SimpleNamespace(type="CURVE", data=None),
               lambda: types.SimpleNamespace(type="MESH"), lambda: bpy.types.Object("empty")]
    outcomes = set()
    for _ in range(2000):
        splines = [rng.choice(items)() for _ in range(rng.randrange(6))]
        if rng.random() < 0.1:
            splines = tuple(splines)
        try:
            setSplinesOnBlenderObject(rng.choice(objects)(), splines)
            outcomes.add(None)
        except (TypeError, ValueError, RuntimeError, AttributeError) as error:
            outcomes.add(type(error))
    assert outcomes == {None, TypeError, ValueError, RuntimeError, AttributeError}
