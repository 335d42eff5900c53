"""Shared names and helpers of the typed-list tests."""

SCALAR_NAMES = ["FloatList", "DoubleList", "CharList", "UCharList", "LongList", "ULongList",
                "IntegerList", "UIntegerList", "ShortList", "UShortList", "LongLongList",
                "ULongLongList", "BooleanList"]
STRUCT_NAMES = ["Vector3DList", "EulerList", "Matrix4x4List", "QuaternionList", "EdgeIndicesList"]
CLASS_NAMES = SCALAR_NAMES + STRUCT_NAMES
ELEMENT_SIZES = dict(zip(CLASS_NAMES, [4, 8, 1, 1, 8, 8, 4, 4, 2, 2, 8, 8, 1, 12, 16, 64, 16, 8]))


def filled(cls, values):
    """A scalar list holding `values`, written through its memory view."""
    lst = cls(len(values))
    view = lst.getMemoryView()
    for i, value in enumerate(values):
        view[i] = value
    return lst
