"""The vector-list helpers on 10^6 elements against the same conversion in NumPy."""

import numpy

from kalvor.data_structures.lists.core_lists import DoubleList, Vector3DList
from kalvor.nodes.vector.list_op_helpers import (combineDoubleListsToVectorList,
                                                 getAxisListOfVectorList, vectorsFromValues)
from ratios import options, printRatios


def doubles(array):
    lst = DoubleList(length=len(array))
    numpy.frombuffer(lst.getMemoryView(), dtype=numpy.float64)[:] = array
    return lst


def cases(n):
    rng = numpy.random.default_rng(7)
    xs, ys, zs = (rng.uniform(-100, 100, n) for _ in range(3))
    x, y, z = doubles(xs), doubles(ys), doubles(zs)
    rows = numpy.stack((xs, ys, zs), axis=1).astype(numpy.float32)
    vectors = Vector3DList(length=n)
    numpy.frombuffer(vectors.getMemoryView(), dtype=numpy.float32)[:] = rows.ravel()
    return [
        ("combineDoubleListsToVectorList", lambda: combineDoubleListsToVectorList(x, y, z),
         "stack + astype", lambda: numpy.stack((xs, ys, zs), axis=1).astype(numpy.float32)),
        ("getAxisListOfVectorList", lambda: getAxisListOfVectorList(vectors, "y"),
         "column + astype", lambda: rows[:, 1].astype(numpy.float64)),
        ("vectorsFromValues", lambda: vectorsFromValues(x),
         "repeat", lambda: numpy.repeat(xs.astype(numpy.float32), 3)),
    ]


def main():
    arguments = options(__doc__, repeat=7)
    n, repeat = arguments.size, arguments.repeat
    print(f"{n} elements, best of {repeat}; ratio = NumPy time / helper time (above 1: faster)")
    printRatios(cases(n), repeat, 32)


if __name__ == "__main__":
    main()
