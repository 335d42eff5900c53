"""Stand-in for the add-on's list converters: `to<ClassName>` turns a value into that typed list.

`fromValues` of each typed list class hands every value that is neither a list nor a tuple to its
converter here. These stand-ins convert nothing: each declines with TypeError, which sends the value
on to the list's own `extend`. Tests replace single converters to watch what is handed over.
"""

CLASS_NAMES = ("FloatList", "DoubleList", "CharList", "UCharList", "LongList", "ULongList",
               "IntegerList", "UIntegerList", "ShortList", "UShortList", "LongLongList",
               "ULongLongList", "BooleanList", "Vector3DList", "EulerList", "Matrix4x4List",
               "QuaternionList", "EdgeIndicesList")


def _declining(className):
    def converter(value):
        raise TypeError("no conversion of {} to {}".format(type(value).__name__, className))

    converter.__name__ = converter.__qualname__ = "to" + className
    return converter


for _className in CLASS_NAMES:
    globals()["to" + _className] = _declining(_className)
del _className
