"""Typed lists against array.array and numpy arrays: sum, minimum, finding a value, equality.

Every contender holds the same 10**6 values, in one process; a cell is the contender's best time
divided by the typed list's best time (above 1: the typed list is faster). The value searched for
is the last one, so each search walks the whole buffer. NumPy answers `index` with
`argmax(a == value)` and equality with `array_equal`.

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_search.py [--size N] [--repeat R]
"""

import array

import numpy
from ratios import run

from kalvor.data_structures.lists.core_lists import FloatList, IntegerList, LongList


def kinds(size):
    """(name, values, typed list class, array code, numpy dtype) for each element kind."""
    return [("float32", [i * 0.5 for i in range(size)], FloatList, "f", numpy.float32),
            ("int32", list(range(size)), IntegerList, "i", numpy.int32),
            ("int64", list(range(size)), LongList, "q", numpy.int64)]


def operations(values, listClass, code, dtype):
    """(operation, typed list, array.array, numpy) callables over equal contents."""
    lst, other = listClass.fromValues(values), listClass.fromValues(values)
    arr, otherArr = array.array(code, values), array.array(code, values)
    vec, otherVec = numpy.array(values, dtype), numpy.array(values, dtype)
    last = values[-1]
    return [
        ("getSumOfElements", lst.getSumOfElements, lambda: sum(arr), vec.sum),
        ("getMinValue", lst.getMinValue, lambda: min(arr), vec.min),
        ("index(last)", lambda: lst.index(last), lambda: arr.index(last),
         lambda: numpy.argmax(vec == last)),
        ("== (equal)", lambda: lst == other, lambda: arr == otherArr,
         lambda: numpy.array_equal(vec, otherVec)),
    ]


def main():
    run(__doc__.splitlines()[0], 20, kinds, operations)
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
