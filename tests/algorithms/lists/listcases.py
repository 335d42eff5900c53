"""Lists of every representation for the list algorithm tests, and data types registered for the
length of a test."""

import contextlib

from kalvor.algorithms import random as randomValues
from kalvor.data_structures.lists import core_lists
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.sockets import info
from mathutils import Matrix

# Three distinct elements of every typed list class, as its fromValues takes them.
TYPED_VALUES = {
    "FloatList": [1.5, -2.0, 3.25],
    "DoubleList": [1.5, -2.0, 1e300],
    "CharList": [1, -2, 3],
    "UCharList": [1, 200, 3],
    "LongList": [1, -2, 2**40],
    "ULongList": [1, 2**63, 3],
    "IntegerList": [1, -2, 2**31 - 1],
    "UIntegerList": [1, 2**32 - 1, 3],
    "ShortList": [1, -2, 30000],
    "UShortList": [1, 65535, 3],
    "LongLongList": [1, -2, -2**63],
    "ULongLongList": [1, 2**64 - 1, 3],
    "BooleanList": [True, False, False],
    "Vector3DList": [(1, 2, 3), (4, 5, 6), (-7, 8, 9)],
    "EulerList": [(1, 2, 3), (0, 0.5, 0), (3, 2, 1)],
    "Matrix4x4List": [Matrix.Translation((1, 2, 3)), Matrix.Identity(4),
                      Matrix.Translation((-4, 5, 6))],
    "QuaternionList": [(1, 0, 0, 0), (0, 1, 0, 0), (0.5, 0.5, 0.5, 0.5)],
    "EdgeIndicesList": [(0, 1), (2, 3), (4, 5)],
}
TYPED_NAMES = list(TYPED_VALUES)
POLYGONS = [(0, 1, 2), (2, 3, 4, 5), (5, 6, 7)]


RAWLIST = "kalvor.data_structures.lists.rawlist.RawList"
POLYGON_INDEX_LIST = "kalvor.data_structures.lists.polygon_index_list.PolygonIndexList"
HEAP_TYPE = 1 << 9


def wrongType(expected, value, name="myList"):
    """The message of a list argument of the wrong type, which names classes as the interpreter
    does: built-in and Python classes by their name, the system's by their dotted path."""
    got = type(value)
    short = got.__module__ == "builtins" or got.__flags__ & HEAP_TYPE
    gotName = got.__name__ if short else got.__module__ + "." + got.__qualname__
    return "Argument '{}' has incorrect type (expected {}, got {})".format(name, expected, gotName)


def typedClass(name):
    return getattr(core_lists, name)


def typed(name, positions=(0, 1, 2)):
    """A list of the class holding its sample values at these positions."""
    values = TYPED_VALUES[name]
    return typedClass(name).fromValues([values[p] for p in positions])


def polygons(positions=(0, 1, 2)):
    return PolygonIndexList.fromValues([POLYGONS[p] for p in positions])


def polygonContents(polygonList):
    return [polygonList[i] for i in range(len(polygonList))]


@contextlib.contextmanager
def dataType(makeDefault, **options):
    """A data type "Test Type" whose socket class gives makeDefault() at each getDefaultValue()."""
    with info.temporaryDataTypes():
        info.registerDataType("Test Type", makeDefault, **options)
        yield "Test Type"


class Counted:
    """A default value maker that counts how often the registry was asked for the default."""

    def __init__(self, make):
        self.make = make
        self.calls = 0

    def __call__(self):
        self.calls += 1
        return self.make()


def recorded(call):
    """call()'s result and the native random calls it made."""
    randomValues.startRecording()
    try:
        result = call()
    finally:
        calls = randomValues.stopRecording()
    return result, calls
