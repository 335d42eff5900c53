"""Typed lists against array.array and numpy arrays: building, extending, appending, reading back.

Each operation runs on the same 10**6 Python values for every contender, in one process; a cell is
the contender's best time divided by the typed list's best time (above 1: the typed list is faster).

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_appending.py [--size N] [--repeat R]
"""

import array
import itertools
import sys

import numpy
from ratios import run

from kalvor.data_structures.lists.core_lists import FloatList, LongList, Vector3DList
from mathutils import Vector


def appendAll(target, values):
    append = target.append
    for value in values:
        append(value)
    return target


def kinds(size):
    """(name, values, typed list class, array code, numpy dtype) for each element kind."""
    floats = [i * 0.5 for i in range(size)]
    ints = list(range(size))
    triples = [(i * 0.5, i * 0.25, -1.0) for i in range(size)]
    return [("floats", floats, FloatList, "f", numpy.float32),
            ("ints", ints, LongList, "q", numpy.int64),
            ("3-tuples", triples, Vector3DList, "f", numpy.float32)]


def flat(values):
    return values if not isinstance(values[0], tuple) else list(itertools.chain.from_iterable(values))


def operations(values, listClass, code, dtype):
    """(operation, typed list, array.array, numpy) callables. array.array holds triples flattened;
    numpy has no append or extend of its own, so its rows use what one would write instead."""
    flatValues = flat(values)
    built = listClass.fromValues(values)
    builtArray = array.array(code, flatValues)
    builtNumpy = numpy.array(values, dtype)
    return [
        ("fromValues",
         lambda: listClass.fromValues(values),
         lambda: array.array(code, flatValues),
         lambda: numpy.array(values, dtype)),
        ("extend",
         lambda: listClass().extend(values),
         lambda: array.array(code).extend(flatValues),
         lambda: numpy.concatenate((numpy.empty((0,) + builtNumpy.shape[1:], dtype),
                                    numpy.array(values, dtype)))),
        ("append loop",
         lambda: appendAll(listClass(), values),
         lambda: appendAll(array.array(code), flatValues),
         lambda: numpy.array(appendAll([], values), dtype)),
        ("list(l)",
         lambda: list(built),
         lambda: list(builtArray),
         (lambda: list(map(Vector, builtNumpy))) if builtNumpy.ndim > 1 else (lambda: list(builtNumpy))),
    ]


def main():
    rows = run(__doc__.splitlines()[0], 5, kinds, operations)

    floatsFromValues = rows[0]
    if floatsFromValues[4] < 1.0:
        print("fromValues of floats is slower than array.array('f', values)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
