"""The vector nodes on 10^6 vectors: random triples against NumPy's generator and a Python loop,
and both displacement forms (a uniform falloff) against the same update in NumPy."""

import random

import numpy

from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff
from kalvor.nodes.vector.displace_vectors import DisplaceVectorsNode
from kalvor.nodes.vector.random_triple import RandomTripleNode
from ratios import best, options


def vectorList(array):
    lst = Vector3DList(length=len(array))
    numpy.frombuffer(lst.getMemoryView(), dtype=numpy.float32)[:] = array.ravel()
    return lst


def main():
    arguments = options(__doc__, repeat=5)
    n, repeat = arguments.size, arguments.repeat
    scale = 2.0
    triples = RandomTripleNode()
    triples.nodeSeed = 3

    def pythonTriples():
        generator = random.Random(5)
        return [generator.uniform(-scale, scale) for _ in range(3 * n)]

    rng = numpy.random.default_rng(7)
    start = rng.uniform(-10, 10, (n, 3)).astype(numpy.float32)
    offsets = rng.uniform(-1, 1, (n, 3)).astype(numpy.float32)
    offset = numpy.array([0.0, 0.0, 1.0], dtype=numpy.float32)
    weights = numpy.full(n, 0.5)
    vectors, offsetList = vectorList(start), vectorList(offsets)
    array = start.copy()
    displace = DisplaceVectorsNode()
    falloff = UniformFalloff(0.5)

    # v += o * w[:, None], in place as the node works
    def numpyList():
        numpy.add(array, offsets * weights[:, None], out=array)

    def numpySame():
        numpy.add(array, offset * weights[:, None], out=array)

    rows = [
        ("calcRandomTriples", best(lambda: triples.calcRandomTriples(1, n, scale), repeat), [
            ("default_rng.uniform + astype", best(
                lambda: numpy.random.default_rng(1).uniform(-scale, scale, 3 * n).astype(numpy.float32),
                repeat)),
            ("random.uniform loop", best(pythonTriples, max(1, repeat // 2))),
        ]),
        ("execute_OffsetList", best(lambda: displace.execute_OffsetList(vectors, falloff, offsetList), repeat),
         [("v += o * w[:, None]", best(numpyList, repeat))]),
        ("execute_SameOffset", best(lambda: displace.execute_SameOffset(vectors, falloff, (0, 0, 1)), repeat),
         [("v += o * w[:, None]", best(numpySame, repeat))]),
    ]
    print(f"{n} vectors, best of {repeat}; ratio = peer time / node time (above 1: faster)")
    for name, ours, peers in rows:
        cells = "  ".join(f"{peer} {theirs / ours:6.2f}" for peer, theirs in peers)
        print(f"{name:20} {ours * 1000:8.2f} ms  {cells}")


if __name__ == "__main__":
    main()
