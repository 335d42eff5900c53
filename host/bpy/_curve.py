"""The host's curve data, with what curve export uses of it: splines of kind POLY, BEZIER and NURBS,
their points, use_cyclic_u and the bulk setter foreach_set.

The host makes curve data with bpy.data.curves.new(name, "CURVE"); the stand-in builds a Curve
directly. Values are stored in single precision, as the host stores them. Answers and messages are
the host's own (tests/real_host holds the stand-in against the host), with these differences: a
spline's kind is fixed once made, and foreach_set knows only the attributes named below.

Each point collection logs what it was asked in `calls`, for tests: ("add", count) and
("foreach_set", attribute, sequence), the sequence being the very object handed in.
"""

import array as _array

from mathutils import Vector as _Vector

_KINDS = ("POLY", "BEZIER", "NURBS")
_INT_RANGE = (-2**31, 2**31 - 1)
_SET_FAILED = "internal error setting the array"
_UNREADABLE = "couldn't access the py sequence"


def _arguments(function, args, kwargs, name):
    """The one argument `name` of a host function, given by position or keyword."""
    if len(args) + len(kwargs) > 1:
        raise TypeError(f"{function}(): takes at most 1 arguments, got {len(args) + len(kwargs)}")
    if args:
        return args[0]
    if name not in kwargs:
        raise TypeError(f'{function}(): required parameter "{name}" not specified')
    return kwargs[name]


def _real(value):
    """A number as the host reads one from a sequence, anything with __float__ or __index__; None
    for anything else."""
    kind = type(value)
    return float(value) if hasattr(kind, "__float__") or hasattr(kind, "__index__") else None


def _floats(sequence):
    """The values of a flat sequence in single precision, as many as len() says, and whether some
    were no numbers: the host writes -1.0 for those, and raises once it has written."""
    try:
        with memoryview(sequence) as view:
            if view.ndim == 1 and view.format in ("f", "d", "<f", "<d", "=f", "=d", "@f", "@d"):
                return _array.array("f", view.tolist()), False
    except (TypeError, ValueError):
        pass  # not a flat buffer of floats: read it item by item
    try:
        values = [_real(sequence[i]) for i in range(len(sequence))]
    except Exception:
        raise TypeError(_UNREADABLE) from None
    return _array.array("f", (-1.0 if v is None else v for v in values)), None in values


class SplinePoint:
    """A point of a POLY or NURBS spline: co is x, y, z and a weight."""

    __slots__ = ("_co",)

    def __init__(self):
        self._co = _array.array("f", (0.0,) * 4)

    @property
    def co(self):
        return _Vector(self._co)


class BezierSplinePoint:
    """A point of a BEZIER spline with its two handles."""

    __slots__ = ("_co", "_handle_left", "_handle_right")

    def __init__(self):
        for attribute in self.__slots__:
            setattr(self, attribute, _array.array("f", (0.0,) * 3))

    @property
    def co(self):
        return _Vector(self._co)

    @property
    def handle_left(self):
        return _Vector(self._handle_left)

    @property
    def handle_right(self):
        return _Vector(self._handle_right)


class _Points:
    """A spline's point collection; `_width` floats per point for each of `_attributes`."""

    def __init__(self, spline):
        self._spline = spline
        self._items = []
        self.calls = []

    def __len__(self):
        return len(self._items)

    def __getitem__(self, index):
        if isinstance(index, int) and -len(self._items) <= index < len(self._items):
            return self._items[index]
        if isinstance(index, int):
            raise IndexError(f"bpy_prop_collection[index]: index {index} out of range, size {len(self._items)}")
        raise TypeError(f"bpy_prop_collection[key]: invalid key, must be an int, not {type(index).__name__}")

    def __iter__(self):
        return iter(list(self._items))

    def add(self, *args, **kwargs):
        """Appends `count` points; a count of zero or less adds none, as in the host."""
        count = _arguments(self._name + ".add", args, kwargs, "count")
        if not isinstance(count, int) and hasattr(type(count), "__index__"):
            count = count.__index__()
        if not isinstance(count, int):
            raise TypeError(f'{self._name}.add(): error with argument 1, "count" -  Function.count '
                            f"expected an int type, not {type(count).__name__}")
        if not _INT_RANGE[0] <= count <= _INT_RANGE[1]:
            raise ValueError(f'{self._name}.add(): error with argument 1, "count" -  Function.count '
                             "value not in 'int' range ((-0x7fffffff - 1), 0x7fffffff)")
        self.calls.append(("add", count))
        if self._spline.type not in self._kinds:
            raise RuntimeError(self._refusal)
        self._items.extend(self._point() for _ in range(count))

    def foreach_set(self, *args, **kwargs):
        if kwargs:
            raise TypeError("foreach_set() takes no keyword arguments")
        if len(args) != 2:
            raise TypeError(f"foreach_get/set() takes exactly 2 arguments ({len(args)} given)")
        attribute, sequence = args
        if not isinstance(attribute, str):
            raise TypeError(f"foreach_get/set() argument 1 must be str, not {type(attribute).__name__}")
        self.calls.append(("foreach_set", attribute, sequence))
        values, unreadable = _floats(sequence)
        if not values:
            return  # the host takes an empty sequence for any attribute and writes nothing
        if attribute not in self._attributes:
            raise AttributeError(f"foreach_get/set 'Spline.{self._path}[...]' elements have no "
                                 f"attribute '{attribute}'")
        try:
            self._write("_" + attribute, values)
        finally:
            if unreadable:
                raise TypeError(_UNREADABLE)


class SplinePoints(_Points):
    """The points of a POLY or NURBS spline: "co" takes 4 floats a point, all or nothing."""

    _name, _path, _kinds = "SplinePoints", "points", ("POLY", "NURBS")
    _attributes = ("co",)
    _point = SplinePoint
    _refusal = "Error: Bezier spline cannot have points added\n"

    def _write(self, slot, values):
        expected = 4 * len(self._items)
        if len(values) != expected:
            raise RuntimeError(_SET_FAILED)
        for i, point in enumerate(self._items):
            setattr(point, slot, values[4 * i:4 * i + 4])


class SplineBezierPoints(_Points):
    """The points of a BEZIER spline: each attribute takes 3 floats a point. The host writes point
    after point while whole points remain and ignores what is left over; a short sequence fails after
    the points it filled."""

    _name, _path, _kinds = "SplineBezierPoints", "bezier_points", ("BEZIER",)
    _attributes = ("co", "handle_left", "handle_right")
    _point = BezierSplinePoint
    _refusal = "Error: Only Bezier splines can be added\n"

    def _write(self, slot, values):
        filled = min(len(self._items), len(values) // 3)
        for i in range(filled):
            setattr(self._items[i], slot, values[3 * i:3 * i + 3])
        if filled < len(self._items):
            raise RuntimeError(_SET_FAILED)


class Spline:
    """One spline of a curve: a new one holds one point, in the collection of its kind."""

    def __init__(self, kind):
        self._type = kind
        self._cyclic = False
        self.bezier_points = SplineBezierPoints(self)
        self.points = SplinePoints(self)
        collection = self.bezier_points if kind == "BEZIER" else self.points
        collection._items.append(collection._point())

    @property
    def type(self):
        return self._type

    @property
    def use_cyclic_u(self):
        return self._cyclic

    @use_cyclic_u.setter
    def use_cyclic_u(self, value):
        if type(value) is not bool and not (type(value) is int and value in (0, 1)):
            raise TypeError("bpy_struct: item.attr = val: Spline.use_cyclic_u expected True/False or "
                            f"0/1, not {type(value).__name__}")
        self._cyclic = bool(value)


class CurveSplines:
    """A curve's splines, in the order they were made."""

    def __init__(self):
        self._items = []

    def __len__(self):
        return len(self._items)

    def __getitem__(self, index):
        return _Points.__getitem__(self, index)

    def __iter__(self):
        return iter(list(self._items))

    def new(self, *args, **kwargs):
        kind = _arguments("CurveSplines.new", args, kwargs, "type")
        if not isinstance(kind, str):
            raise TypeError('CurveSplines.new(): error with argument 1, "type" -  expected a string '
                            f"enum, not {type(kind).__name__}")
        if kind not in _KINDS:
            raise TypeError(f'CurveSplines.new(): error with argument 1, "type" -  enum "{kind}" not '
                            f"found in {_KINDS}")
        spline = Spline(kind)
        self._items.append(spline)
        return spline

    def clear(self, *args, **kwargs):
        if args or kwargs:
            raise TypeError(f"CurveSplines.clear(): takes at most 0 arguments, got {len(args) + len(kwargs)}")
        self._items.clear()


class Curve:
    """Curve data; an object holding it is of type "CURVE"."""

    def __init__(self, name="Curve"):
        self.name = name
        self._splines = CurveSplines()

    @property
    def splines(self):
        return self._splines
