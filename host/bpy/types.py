"""Host types: the node base, the panel layout, objects and the context."""

import mathutils


class Node:
    """Base of every node class.

    The host registers a node class before it makes nodes of it; a node made directly registers its
    class first. Making a node calls its `init(context)`; copying one with copy.copy calls the
    copy's `copy(sourceNode)`, as the host does when a node is duplicated.
    """

    bl_idname = "Node"
    bl_label = "Node"

    def __new__(cls, *args, **kwargs):
        from . import utils
        if not utils.isRegistered(cls):
            utils.register_class(cls)
        node = super().__new__(cls)
        node._propertyValues = {}
        node.name = cls.bl_label
        node.hide = False  # collapsed in the editor
        return node

    def __init__(self):
        init = getattr(self, "init", None)
        if init is not None:
            from . import context
            init(context)

    def __copy__(self):
        node = type(self).__new__(type(self))
        node._propertyValues = dict(self._propertyValues)
        node.hide = self.hide
        hook = getattr(node, "copy", None)
        if hook is not None:
            hook(self)
        return node


class UILayout:
    """A panel layout that records what is drawn: `calls` holds (operation, arguments, keywords),
    and `row` and `column` record a sub-layout as the result."""

    def __init__(self, kind="layout", align=False):
        self.kind = kind
        self.align = align
        self.active = True
        self.calls = []

    def prop(self, data, property, text=None, icon="NONE", expand=False, **keywords):
        options = dict(keywords, icon=icon, expand=expand)
        if text is not None:
            options["text"] = text
        self.calls.append(("prop", (data, property), options))

    def label(self, text="", icon="NONE"):
        self.calls.append(("label", (text,), {"icon": icon}))

    def row(self, align=False):
        return self._sub("row", align)

    def column(self, align=False):
        return self._sub("column", align)

    def _sub(self, kind, align):
        layout = UILayout(kind, align)
        self.calls.append((kind, (), {"align": align, "layout": layout}))
        return layout


class Object:
    """A host object without a parent: assignable matrices (copied in and out) and keyframes.

    As in the host, `matrix_world` is the world matrix as last assigned or evaluated, and without a
    parent `matrix_local` reads it too. Assigning `matrix_world` or `matrix_local` also sets
    `matrix_basis` (the location, rotation and scale); assigning `matrix_basis` leaves
    `matrix_world` as it was, since only an evaluation of the scene brings it up to date. A matrix
    is a 4x4 host matrix or any sequence of 4 columns of 4 numbers."""

    _MATRICES = ("matrix_basis", "matrix_local", "matrix_parent_inverse", "matrix_world")
    # the stored matrix each attribute reads, and those each assignment writes
    _READS = {"matrix_basis": "_matrix_basis", "matrix_local": "_matrix_world",
              "matrix_parent_inverse": "_matrix_parent_inverse", "matrix_world": "_matrix_world"}
    _WRITES = {"matrix_basis": ("_matrix_basis",), "matrix_local": ("_matrix_basis",),
               "matrix_parent_inverse": ("_matrix_parent_inverse",),
               "matrix_world": ("_matrix_world", "_matrix_basis")}
    _KEYFRAME_PATHS = {"location": "to_translation", "rotation_euler": "to_euler", "scale": "to_scale"}

    def __init__(self, name="Object"):
        self.name = name
        self.keyframes = []  # (data path, value) in insertion order
        for stored in set(self._READS.values()):
            object.__setattr__(self, stored, mathutils.Matrix.Identity(4))

    def __getattr__(self, attribute):
        if attribute in Object._MATRICES:
            return self.__dict__[Object._READS[attribute]].copy()
        raise AttributeError("'Object' object has no attribute '{}'".format(attribute))

    def __setattr__(self, attribute, value):
        if attribute not in Object._MATRICES:
            object.__setattr__(self, attribute, value)
            return
        value = _matrix4(attribute, value)
        for stored in Object._WRITES[attribute]:
            object.__setattr__(self, stored, value.copy())

    # The object's data, a Curve or None (the default), gives its type, as in the host.
    @property
    def data(self):
        return self.__dict__.get("_data")

    @data.setter
    def data(self, value):
        if value is not None and type(value) not in Object._DATA_TYPES:
            raise TypeError(f"Object.data: expected curve data or None, not {type(value).__name__}")
        self.__dict__["_data"] = value

    @property
    def type(self):
        data = self.data
        return "EMPTY" if data is None else Object._DATA_TYPES[type(data)]

    @property
    def location(self):
        return self.matrix_basis.to_translation()

    @property
    def rotation_euler(self):
        return self.matrix_basis.to_euler()

    @property
    def scale(self):
        return self.matrix_basis.to_scale()

    def keyframe_insert(self, data_path, index=-1, frame=None, group=""):
        if data_path not in self._KEYFRAME_PATHS:
            raise TypeError('Object.keyframe_insert() property "{}" not found'.format(data_path))
        self.keyframes.append((data_path, getattr(self, data_path)))
        return True


def _matrix4(attribute, value):
    """A 4x4 host matrix of `value`, as the host's matrix attributes take it."""
    if isinstance(value, mathutils.Matrix):
        if len(value) != 4 or len(value[0]) != 4:
            raise ValueError("Object.{}: matrix assign dimension size mismatch, is {}x{}, expected "
                             "be 4x4".format(attribute, len(value[0]), len(value)))
        return value.copy()
    try:
        rows = list(value)
    except TypeError:
        raise ValueError("Object.{}: sequence expected, not '{}'".format(
            attribute, type(value).__name__)) from None
    try:
        rows = [list(row) for row in rows]
    except TypeError:
        raise TypeError("Object.{}: expected a sequence of 4 rows of numbers".format(attribute)) from None
    if len(rows) != 4 or any(len(row) != 4 for row in rows):
        raise ValueError("Object.{}: sequences of 4 sequences of 4 items expected".format(attribute))
    for row in rows:
        for number in row:
            if isinstance(number, (str, bytes)) or not hasattr(type(number), "__float__"):
                raise TypeError("Object.{}: expected a number, not {}".format(
                    attribute, type(number).__name__))
    # the host stores matrices column after column, and reads a plain sequence so: each inner
    # sequence is a column
    return mathutils.Matrix([[rows[column][row] for column in range(4)] for row in range(4)])


class Context:
    """What update callbacks receive as their context."""


from ._fcurve import FCurve  # noqa: E402,F401
from ._curve import BezierSplinePoint, Curve, CurveSplines, Spline, SplinePoint  # noqa: E402,F401

Object._DATA_TYPES = {Curve: "CURVE"}
