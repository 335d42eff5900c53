"""The replicate mesh bundle node against NumPy, and the edges to splines node against a Python
comprehension building the same splines.

A mesh of --size vertices (as many triangles, twice as many edges) replicated by --copies
translation vectors and by as many matrices; a cell is the peer's best time divided by the
node's (above 1: the node is faster), with the node's output rate in GB/s.

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_replicate.py [--size N] [--copies M]
        [--edges E] [--repeat R]
"""

import argparse

import numpy
from ratios import best

from kalvor.data_structures.lists.core_lists import EdgeIndicesList, Matrix4x4List, Vector3DList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.data_structures.meshes.mesh_bundle import MeshBundle
from kalvor.data_structures.splines.linear_spline import LinearSpline

import kalvor.nodes.mesh.replicate_mesh_bundle as replicate
import kalvor.nodes.spline.edges_to_splines as edges_to_splines


def written(listObject, values):
    numpy.frombuffer(listObject.getMemoryView(), dtype=values.dtype)[:] = values.reshape(-1)
    return listObject


def view(listObject, dtype, width=1):
    return numpy.frombuffer(listObject.getMemoryView(), dtype=dtype).reshape(-1, width)


class Flat:
    """The source mesh as NumPy arrays, and as a MeshBundle holding the same values."""

    def __init__(self, n, rng):
        self.vertices = rng.random((n, 3), dtype=numpy.float32)
        self.edges = rng.integers(0, n, (2 * n, 2), dtype=numpy.uint32)
        self.indices = rng.integers(0, n, 3 * n, dtype=numpy.uint32)
        self.starts = numpy.arange(0, 3 * n, 3, dtype=numpy.uint32)
        self.lengths = numpy.full(n, 3, numpy.uint32)

    def bundle(self):
        polygons = PolygonIndexList(indicesAmount=len(self.indices), polygonAmount=len(self.starts))
        for field, values in ((polygons.indices, self.indices), (polygons.polyStarts, self.starts),
                              (polygons.polyLengths, self.lengths)):
            written(field, values)
        return MeshBundle(written(Vector3DList(len(self.vertices)), self.vertices),
                          written(EdgeIndicesList(len(self.edges)), self.edges), polygons)

    def topology(self, m):
        """Edges, indices, starts and lengths of m copies: offsets by np.add.outer."""
        n, k = numpy.uint32(len(self.vertices)), numpy.uint32(len(self.indices))
        copies = numpy.arange(m, dtype=numpy.uint32)
        return (numpy.add.outer(copies * n, self.edges).reshape(-1, 2),
                numpy.add.outer(copies * n, self.indices).reshape(-1),
                numpy.add.outer(copies * k, self.starts).reshape(-1),
                numpy.tile(self.lengths, m))

    def byVectors(self, offsets):
        return (offsets[:, None, :] + self.vertices[None, :, :]).reshape(-1, 3), self.topology(len(offsets))

    def byMatrices(self, matrices):
        points = numpy.einsum("mij,nj->mni", matrices[:, :3, :3], self.vertices) + matrices[:, None, :3, 3]
        return points.reshape(-1, 3), self.topology(len(matrices))


def outputBytes(flat, m):
    n, e, k, p = len(flat.vertices), len(flat.edges), len(flat.indices), len(flat.starts)
    return m * (12 * n + 8 * e + 4 * k + 8 * p)


def sameMesh(result, vertices, topology, exact):
    got = view(result.vertices, numpy.float32, 3)
    close = numpy.array_equal(got, vertices) if exact else numpy.allclose(got, vertices, rtol=1e-5, atol=1e-5)
    fields = (view(result.edges, numpy.uint32, 2), view(result.polygons.indices, numpy.uint32).reshape(-1),
              view(result.polygons.polyStarts, numpy.uint32).reshape(-1),
              view(result.polygons.polyLengths, numpy.uint32).reshape(-1))
    return close and all(numpy.array_equal(a, b) for a, b in zip(fields, topology))


def replicateRows(size, copies, repeat):
    rng = numpy.random.default_rng(1)
    flat = Flat(size, rng)
    source = flat.bundle()
    offsets = rng.random((copies, 3), dtype=numpy.float32)
    matrices = rng.random((copies, 4, 4), dtype=numpy.float32)
    matrices[:, 3] = (0, 0, 0, 1)
    vectorList = written(Vector3DList(copies), offsets)
    matrixList = written(Matrix4x4List(copies), matrices)
    node = replicate.ReplicateMeshBundleNode()

    assert sameMesh(node.execute(source, vectorList), *flat.byVectors(offsets), exact=True)
    assert sameMesh(node.execute(source, matrixList), *flat.byMatrices(matrices), exact=False)
    rows = []
    for name, transformations, peer in (("by vectors", vectorList, lambda: flat.byVectors(offsets)),
                                        ("by matrices", matrixList, lambda: flat.byMatrices(matrices))):
        mine = best(lambda: node.execute(source, transformations), repeat)
        rows.append((name, mine, best(peer, repeat), outputBytes(flat, copies) / mine / 1e9))
    return rows


def splineRows(edgeCount, repeat):
    rng = numpy.random.default_rng(2)
    vertexCount = max(edgeCount // 2, 1)
    vertices = written(Vector3DList(vertexCount), rng.random((vertexCount, 3), dtype=numpy.float32))
    edges = written(EdgeIndicesList(edgeCount), rng.integers(0, vertexCount, (edgeCount, 2), dtype=numpy.uint32))
    node = edges_to_splines.EdgesToSplinesNode()

    def comprehension():
        return [LinearSpline(Vector3DList.fromValues((vertices[a], vertices[b]))) for a, b in edges]

    mine = node.execute(vertices, edges)
    theirs = comprehension()
    assert [list(s.points) for s in mine[:100]] == [list(s.points) for s in theirs[:100]]
    ours = best(lambda: node.execute(vertices, edges), repeat)
    return [("edges to splines", ours, best(comprehension, repeat), None)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=int, default=10**4)
    parser.add_argument("--copies", type=int, default=10**3)
    parser.add_argument("--edges", type=int, default=10**5)
    parser.add_argument("--repeat", type=int, default=5)
    arguments = parser.parse_args()
    rows = replicateRows(arguments.size, arguments.copies, arguments.repeat)
    rows += splineRows(arguments.edges, arguments.repeat)
    print("{} vertices x {} copies; {} edges; best of {}; ratio = peer time / node time "
          "(above 1: the node is faster); peers: NumPy, then a Python comprehension".format(
              arguments.size, arguments.copies, arguments.edges, arguments.repeat))
    print("{:<18} {:>10} {:>10} {:>7} {:>7}".format("operation", "node ms", "peer ms", "ratio", "GB/s"))
    for name, mine, theirs, rate in rows:
        print("{:<18} {:>10.2f} {:>10.2f} {:>7.2f} {:>7}".format(
            name, mine * 1000, theirs * 1000, theirs / mine, "" if rate is None else "{:.2f}".format(rate)))


if __name__ == "__main__":
    main()
