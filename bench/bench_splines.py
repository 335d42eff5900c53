"""Splines on 10^6 points or samples against the same computation in NumPy (float32)."""

import numpy

from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.linear_spline import LinearSpline
from ratios import best, options

F = numpy.float32


def polyline(n):
    """A wavy polyline with segments of unequal length, as a spline and as an (n, 3) array."""
    t = numpy.linspace(0, 20, n, dtype=F)
    array = numpy.stack([t, numpy.sin(t) * t, numpy.cos(3 * t)], axis=1).astype(F)
    lst = Vector3DList(length=n)
    numpy.frombuffer(lst.getMemoryView(), dtype=F)[:] = array.ravel()
    return LinearSpline(lst), array


def length_cases(n):
    spline, array = polyline(n)
    return (lambda: spline.getLength(),
            lambda: numpy.linalg.norm(numpy.diff(array, axis=0), axis=1).sum())


def main():
    arguments = options(__doc__, repeat=5)
    n, repeat = arguments.size, arguments.repeat
    rows = [("getLength", *length_cases(n))]
    print(f"{n} points, best of {repeat}; ratio = NumPy time / spline time (above 1: faster)")
    for name, ours, peer in rows:
        mine = best(ours, repeat)
        print(f"{name:40} {mine * 1000:8.2f} ms  numpy {best(peer, repeat) / mine:6.2f}")


if __name__ == "__main__":
    main()
