"""Polygon index lists and mesh bundles against the same work in NumPy on flat index arrays.

A mesh of 10**6 polygons (triangles and quads by turns, 3.5 indices each on average); a cell is
NumPy's best time divided by the native one's (above 1: the native operation is faster).

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_polygons.py [--size N] [--repeat R]
"""

import time

import numpy
from ratios import best, options

from kalvor.data_structures.lists.core_lists import EdgeIndicesList, ULongList, Vector3DList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.data_structures.meshes.mesh_bundle import MeshBundle


def written(listObject, values):
    """Writes a numpy array into a typed list through its memory view."""
    numpy.frombuffer(listObject.getMemoryView(), dtype=values.dtype)[:] = values
    return listObject


class Flat:
    """A mesh as NumPy arrays: vertex positions, edges, and polygons as indices, starts, lengths."""

    def __init__(self, polygonCount, seed=1):
        random = numpy.random.default_rng(seed)
        self.lengths = (3 + numpy.arange(polygonCount) % 2).astype(numpy.uint32)
        self.starts = numpy.zeros(polygonCount, numpy.uint32)
        numpy.cumsum(self.lengths[:-1], out=self.starts[1:])
        vertexCount = polygonCount
        self.indices = random.integers(0, vertexCount, int(self.lengths.sum()), dtype=numpy.uint32)
        self.vertices = random.random((vertexCount, 3), dtype=numpy.float32)
        self.edges = random.integers(0, vertexCount, (polygonCount, 2), dtype=numpy.uint32)

    def polygons(self):
        l = PolygonIndexList(len(self.indices), len(self.starts))
        written(l.indices, self.indices)
        written(l.polyStarts, self.starts)
        written(l.polyLengths, self.lengths)
        return l

    def bundle(self):
        vertices = written(Vector3DList(len(self.vertices)), self.vertices.reshape(-1))
        edges = written(EdgeIndicesList(len(self.edges)), self.edges.reshape(-1))
        return MeshBundle(vertices, edges, self.polygons())


def startsOf(lengths):
    starts = numpy.zeros(len(lengths), numpy.uint32)
    numpy.cumsum(lengths[:-1], out=starts[1:])
    return starts


def reorderedFlat(indices, starts, lengths, order):
    """copyWithNewOrder in NumPy: lengths and starts by fancy indexing, indices by one gather."""
    newLengths = lengths[order]
    newStarts = startsOf(newLengths)
    offsets = numpy.repeat(starts[order].astype(numpy.int64) - newStarts, newLengths)
    return indices[numpy.arange(len(offsets)) + offsets], newStarts, newLengths


def joinedFlat(a, b):
    return (numpy.concatenate((a.indices, b.indices)),
            numpy.concatenate((a.starts, b.starts + numpy.uint32(len(a.indices)))),
            numpy.concatenate((a.lengths, b.lengths)))


def repeatedFlat(flat, amount):
    shifts = numpy.repeat(numpy.arange(amount, dtype=numpy.uint32) * numpy.uint32(len(flat.indices)),
                          len(flat.starts))
    return (numpy.tile(flat.indices, amount), numpy.tile(flat.starts, amount) + shifts,
            numpy.tile(flat.lengths, amount))


def appendedFlat(r, a):
    offset = numpy.uint32(len(r.vertices))
    return (numpy.concatenate((r.vertices, a.vertices)), numpy.concatenate((r.edges, a.edges + offset)),
            numpy.concatenate((r.indices, a.indices + offset)),
            numpy.concatenate((r.starts, a.starts + numpy.uint32(len(r.indices)))),
            numpy.concatenate((r.lengths, a.lengths)))


def bestAfter(setup, operation, repeat):
    """The best time of operation(setup()), the setup untimed: extend and append change their list."""
    times = []
    for _ in range(repeat):
        target = setup()
        start = time.perf_counter()
        operation(target)
        times.append(time.perf_counter() - start)
    return min(times)


def grownBy(l):
    """A copy of l that has been extended once, so it has room to spare as lists built by appending do."""
    c = PolygonIndexList()
    c.extend(l)
    return c


def main():
    arguments = options(__doc__.splitlines()[0], 5)
    size, repeat = arguments.size, arguments.repeat
    first, second = Flat(size, 1), Flat(size, 2)
    a, b = first.polygons(), second.polygons()
    ra, rb = first.bundle(), second.bundle()
    permutation = numpy.random.default_rng(3).permutation(size).astype(numpy.uint64)
    order = written(ULongList(size), permutation)

    # The native results match NumPy's before anything is timed.
    check = a.copyWithNewOrder(order)
    expected = reorderedFlat(first.indices, first.starts, first.lengths, permutation)
    assert all(numpy.array_equal(numpy.frombuffer(got.getMemoryView(), numpy.uint32), want)
               for got, want in zip((check.indices, check.polyStarts, check.polyLengths), expected))

    flatCopies = (lambda: reorderedFlat(first.indices, first.starts, first.lengths, permutation))
    cases = [
        ("copyWithNewOrder (permutation)", lambda: best(lambda: a.copyWithNewOrder(order), repeat),
         flatCopies),
        ("copyWithNewOrder, checkIndices=False",
         lambda: best(lambda: a.copyWithNewOrder(order, False), repeat), flatCopies),
        ("extend (into a copy: no spare room)",
         lambda: bestAfter(a.copy, lambda c: c.extend(b), repeat), lambda: joinedFlat(first, second)),
        ("extend (into a list built by extend)",
         lambda: bestAfter(lambda: grownBy(a), lambda c: c.extend(b), repeat),
         lambda: joinedFlat(first, second)),
        ("repeated(amount=3)", lambda: best(lambda: a.repeated(amount=3), repeat),
         lambda: repeatedFlat(first, 3)),
        ("MeshBundle.append (into a copy)", lambda: bestAfter(ra.copy, lambda c: c.append(rb), repeat),
         lambda: appendedFlat(first, second)),
    ]
    print("{} polygons, best of {}; ratio = NumPy time / native time (above 1: native is faster)".format(
        size, repeat))
    width = max(len(name) for name, *_ in cases)
    print("{}  {:>10}  {:>10}  {:>6}".format("operation".ljust(width), "native ms", "numpy ms", "ratio"))
    for name, ours, peer in cases:
        mine, theirs = ours(), best(peer, repeat)
        print("{}  {:>10.3f}  {:>10.3f}  {:>6.2f}".format(name.ljust(width), mine * 1000, theirs * 1000,
                                                          theirs / mine))


if __name__ == "__main__":
    main()
