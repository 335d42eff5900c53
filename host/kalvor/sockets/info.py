"""The socket registry: one socket class per data type, with its default value, its list type and
whether its elements are copied when repeated."""

import contextlib
import importlib

import mathutils


def _native(module, name):
    def make():
        return getattr(importlib.import_module(module), name)()
    return make


_LISTS = "kalvor.data_structures.lists.core_lists"


def _falloff(strength=1.0):
    from kalvor.nodes.falloff.uniform_falloff import UniformFalloff
    return UniformFalloff(strength)


def _copy(value):
    return value.copy()


# data type: (default value maker, list data type or None, copy function or None). A list data
# type's row names its element type instead, after "of".
_SINGLE = {
    "Float": (lambda: 0.0, "Float List", None),
    "Integer": (lambda: 0, "Integer List", None),
    "Boolean": (lambda: False, "Boolean List", None),
    "Vector": (lambda: mathutils.Vector((0.0, 0.0, 0.0)), "Vector List", _copy),
    "Euler": (lambda: mathutils.Euler((0.0, 0.0, 0.0)), "Euler List", _copy),
    "Matrix": (lambda: mathutils.Matrix.Identity(4), "Matrix List", _copy),
    "Object": (lambda: None, "Object List", None),
    "Falloff": (_falloff, None, None),
    "Interpolation": (_native("kalvor.algorithms.interpolations.implementations", "Linear"), None, None),
    "Mesh Bundle": (_native("kalvor.data_structures.meshes.mesh_bundle", "MeshBundle"), None, _copy),
    "Spline": (lambda: None, "Spline List", _copy),
    "Edge Indices": (lambda: (0, 1), "Edge Indices List", None),
    "Polygon Indices": (lambda: (0, 1, 2), "Polygon Index List", None),
}

_LIST = {
    "Float List": (_native(_LISTS, "DoubleList"), "Float"),
    "Integer List": (_native(_LISTS, "LongLongList"), "Integer"),
    "Boolean List": (_native(_LISTS, "BooleanList"), "Boolean"),
    "Vector List": (_native(_LISTS, "Vector3DList"), "Vector"),
    "Euler List": (_native(_LISTS, "EulerList"), "Euler"),
    "Matrix List": (_native(_LISTS, "Matrix4x4List"), "Matrix"),
    "Edge Indices List": (_native(_LISTS, "EdgeIndicesList"), "Edge Indices"),
    "Polygon Index List": (_native("kalvor.data_structures.lists.polygon_index_list",
                                   "PolygonIndexList"), "Polygon Indices"),
    "Object List": (list, "Object"),
    "Spline List": (list, "Spline"),
}

# Data types whose socket holds a value of its own while unlinked, with its conversion.
_VALUES = {
    "Float": float,
    "Integer": int,
    "Boolean": bool,
    "Vector": lambda value: mathutils.Vector(tuple(float(x) for x in value)),
    "Falloff": float,  # the strength of the uniform falloff the socket gives
}


class Socket:
    """A socket of a node, made by newInput and newOutput."""

    dataType = None

    def __init__(self, node, isOutput, name, identifier):
        self.node = node
        self.isOutput = isOutput
        self.name = name
        self.identifier = identifier
        self.hide = False
        self.defaultDrawType = "TEXT_PROPERTY"
        self.dataIsModified = False
        self.minValue = None
        self.maxValue = None
        self._value = None
        if self.dataType in _VALUES:
            self._value = _VALUES[self.dataType](self._startValue())

    def _startValue(self):
        return (0, 0, 0) if self.dataType == "Vector" else (1 if self.dataType == "Falloff" else 0)

    @classmethod
    def getDefaultValue(cls):
        if cls.dataType in _LIST:
            return _LIST[cls.dataType][0]()
        return _SINGLE[cls.dataType][0]()

    @property
    def value(self):
        return self._value

    @value.setter
    def value(self, value):
        if self.dataType not in _VALUES:
            raise TypeError("a {!r} socket holds no value of its own".format(self.dataType))
        self._value = self._limited(_VALUES[self.dataType](value))

    def _limited(self, value):
        if self.dataType not in ("Float", "Integer"):
            return value
        if self.minValue is not None and value < self.minValue:
            value = _VALUES[self.dataType](self.minValue)
        if self.maxValue is not None and value > self.maxValue:
            value = _VALUES[self.dataType](self.maxValue)
        return value

    def setRange(self, minValue, maxValue):
        self.minValue, self.maxValue = minValue, maxValue
        if self._value is not None:
            self._value = self._limited(self._value)

    def getValue(self):
        """What the socket hands to the node while nothing is linked to it."""
        if self.dataType == "Falloff":
            return _falloff(self._value)
        if self.dataType in _VALUES:
            return _copy(self._value) if self.dataType == "Vector" else self._value
        return self.getDefaultValue()

    def __repr__(self):
        return "<{} socket {!r} ({})>".format(self.dataType, self.name, self.identifier)


def _socketClass(dataType):
    name = dataType.replace(" ", "") + "Socket"
    return type(name, (Socket,), {"dataType": dataType, "__module__": __name__})


_CLASSES = {dataType: _socketClass(dataType) for dataType in list(_SINGLE) + list(_LIST)}


def _known(dataType):
    if dataType not in _CLASSES:
        raise KeyError("unknown socket data type {!r}".format(dataType))
    return dataType


def getSocketClass(dataType):
    return _CLASSES[_known(dataType)]


def isList(dataType):
    return _known(dataType) in _LIST


def listDataTypes():
    """The list data types registered now."""
    return list(_LIST)


def toBaseDataType(dataType):
    if not isList(dataType):
        raise ValueError("{!r} is not a list data type".format(dataType))
    return _LIST[dataType][1]


def toListDataType(dataType):
    listType = _SINGLE[dataType][1] if _known(dataType) in _SINGLE else None
    if listType is None:
        raise ValueError("{!r} has no list data type".format(dataType))
    return listType


# How often the copy services were asked, so a caller can see whether a copy was considered.
calls = {"isCopyable": 0, "getCopyFunction": 0}


def isCopyable(dataType):
    calls["isCopyable"] += 1
    return _copyable(dataType)


def _copyable(dataType):
    return _known(dataType) in _SINGLE and _SINGLE[dataType][2] is not None


def getCopyFunction(dataType):
    calls["getCopyFunction"] += 1
    if not _copyable(dataType):
        raise ValueError("elements of {!r} are not copied".format(dataType))
    return _SINGLE[dataType][2]


# Changes for the length of a test: each temporaryDataTypes block gives the registry back as it found
# it, and changes outside a block are refused so that none can outlast the test.
_changeDepth = 0


@contextlib.contextmanager
def temporaryDataTypes():
    global _changeDepth
    saved = [(table, dict(table)) for table in (_SINGLE, _LIST, _CLASSES)]
    _changeDepth += 1
    try:
        yield
    finally:
        _changeDepth -= 1
        for table, contents in saved:
            table.clear()
            table.update(contents)


def registerDataType(dataType, makeDefault, baseDataType=None, listDataType=None, copyFunction=None):
    """Adds or replaces a data type. `makeDefault` makes its default value at each call; a list
    data type names its element data type in `baseDataType`, an element data type may name its
    list data type and its copy function."""
    _changing()
    if not isinstance(dataType, str):
        raise TypeError("a data type is named by a str, not {}".format(type(dataType).__name__))
    if not callable(makeDefault):
        raise TypeError("makeDefault must be callable")
    if baseDataType is not None and (listDataType is not None or copyFunction is not None):
        raise ValueError("a list data type has neither a list data type nor a copy function")
    _SINGLE.pop(dataType, None)
    _LIST.pop(dataType, None)
    if baseDataType is not None:
        _LIST[dataType] = (makeDefault, baseDataType)
    else:
        _SINGLE[dataType] = (makeDefault, listDataType, copyFunction)
    if dataType not in _CLASSES:
        _CLASSES[dataType] = _socketClass(dataType)
    return _CLASSES[dataType]


def removeDataType(dataType):
    _changing()
    _known(dataType)
    _SINGLE.pop(dataType, None)
    _LIST.pop(dataType, None)
    del _CLASSES[dataType]


def _changing():
    if _changeDepth == 0:
        raise RuntimeError("data types change only inside a temporaryDataTypes block")
