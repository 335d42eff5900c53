"""Typed lists against array.array and numpy arrays: slice reads, repetition, reversal, copying,
joining, and item reads and writes in a Python loop.

Every contender works on the same elements in one process; a cell is the contender's best time
divided by the typed list's best time (above 1: the typed list is faster). NumPy slices are views,
so its rows copy them (`a[::2].copy()`), which is what a typed-list slice read gives.

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_access.py [--size N] [--repeat R]
"""

import array
import sys

import numpy
from ratios import measure, options, report

from kalvor.data_structures.lists.core_lists import FloatList, UCharList


def filled(listClass, source):
    """A typed list holding the elements of a numpy array, written through its memory view."""
    lst = listClass(len(source))
    numpy.frombuffer(lst.getMemoryView(), dtype=source.dtype)[:] = source
    return lst


def operations(size):
    """(operation, elements, typed list, array.array, numpy) callables."""
    floats = numpy.arange(size, dtype=numpy.float32)
    floatList, floatArray = filled(FloatList, floats), array.array("f", floats.tobytes())
    bytes_ = (numpy.arange(size) % 251).astype(numpy.uint8)
    byteList, byteArray = filled(UCharList, bytes_), array.array("B", bytes_.tobytes())
    tile = 1000
    pattern = floats[:tile]
    patternList, patternArray = filled(FloatList, pattern), array.array("f", pattern.tobytes())
    times = size // tile
    rows = [(f"lst[::{step}]" if step != 1 else "lst[1:-1]", "floats",
             (lambda s=step: floatList[::s]) if step != 1 else (lambda: floatList[1:-1]),
             (lambda s=step: floatArray[::s]) if step != 1 else (lambda: floatArray[1:-1]),
             (lambda s=step: floats[::s].copy()) if step != 1 else (lambda: floats[1:-1].copy()))
            for step in (1, 2, -1)]
    rows += [
        ("repeated", "floats",
         lambda: patternList.repeated(length=times * tile),
         lambda: patternArray * times,
         lambda: numpy.tile(pattern, times)),
        ("reversed", "bytes",
         lambda: byteList.reversed(),
         lambda: byteArray[::-1],
         lambda: bytes_[::-1].copy()),
        ("copy", "bytes",
         lambda: byteList.copy(),
         lambda: array.array("B", byteArray),
         lambda: bytes_.copy()),
    ]
    return rows


def largeOperations(byteCounts):
    """copy, join of two halves and repeated of a 1000-float pattern, to buffers of each byte count,
    beside copying the same through array.array and NumPy."""
    rows = []
    for total in byteCounts:
        label = f"{total:.0e} bytes".replace("e+0", "e")
        bytes_ = (numpy.arange(total) % 251).astype(numpy.uint8)
        byteList, byteArray = filled(UCharList, bytes_), array.array("B", bytes_.tobytes())
        half = total // 2
        halves = (filled(UCharList, bytes_[:half]), filled(UCharList, bytes_[half:]))
        arrayHalves = (byteArray[:half], byteArray[half:])
        numpyHalves = (bytes_[:half].copy(), bytes_[half:].copy())
        pattern = numpy.arange(1000, dtype=numpy.float32)
        patternList, patternArray = filled(FloatList, pattern), array.array("f", pattern.tobytes())
        times = total // pattern.nbytes
        rows += [
            ("copy", label, "UCharList",
             lambda l=byteList: l.copy(),
             lambda a=byteArray: array.array("B", a),
             lambda v=bytes_: v.copy()),
            ("join", label, "UCharList",
             lambda h=halves: UCharList.join(*h),
             lambda h=arrayHalves: h[0] + h[1],
             lambda h=numpyHalves: numpy.concatenate(h)),
            ("repeated", label, "FloatList",
             lambda l=patternList, t=times: l.repeated(amount=t),
             lambda a=patternArray, t=times: a * t,
             lambda v=pattern, t=times: numpy.tile(v, t)),
        ]
    return rows


def readAll(sequence):
    for i in range(len(sequence)):
        sequence[i]


def writeAll(sequence, value):
    for i in range(len(sequence)):
        sequence[i] = value


def itemOperations(size):
    """l[i] read and written in a Python loop, against the same loop over array.array and NumPy."""
    floats = numpy.arange(size, dtype=numpy.float32)
    lst, arr = filled(FloatList, floats), array.array("f", floats.tobytes())
    return [
        ("l[i] read loop", "floats", "FloatList",
         lambda: readAll(lst), lambda: readAll(arr), lambda: readAll(floats)),
        ("l[i] = v loop", "floats", "FloatList",
         lambda: writeAll(lst, 0.5), lambda: writeAll(arr, 0.5), lambda: writeAll(floats, 0.5)),
    ]


def main():
    arguments = options(__doc__.splitlines()[0], repeat=7, size=10**7)
    classes = {"floats": "FloatList", "bytes": "UCharList"}
    rows = measure([(name, kind, classes[kind], ours, viaArray, viaNumpy)
                    for name, kind, ours, viaArray, viaNumpy in operations(arguments.size)]
                   + largeOperations((10**7, 8 * 10**7)) + itemOperations(10**6),
                   arguments.repeat)
    report(rows, ("array.array", "numpy"), arguments.size, arguments.repeat)
    return 0


if __name__ == "__main__":
    sys.exit(main())
