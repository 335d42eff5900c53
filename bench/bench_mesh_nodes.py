"""The face nodes' module functions against the same work in NumPy float32: extractFaceTransforms on
10^6 quads (a gather and np.add.reduceat), transformFaces on 10^6 unshared quads (einsum on the
gathered corners, written back), detachFaces on 4*10^6 indices (vertices[indices]).

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_mesh_nodes.py [--size N] [--repeat R]

--size is the number of quads; a cell is NumPy's best time divided by the native one's."""

import numpy

from kalvor.data_structures.lists.core_lists import Matrix4x4List, Vector3DList
from kalvor.data_structures.lists.polygon_index_list import PolygonIndexList
from kalvor.nodes.mesh.detach_faces import detachFaces
from kalvor.nodes.mesh.extract_face_transforms import extractFaceTransforms
from kalvor.nodes.mesh.transform_faces import transformFaces
from ratios import best, options


def view(lst, dtype, shape):
    return numpy.frombuffer(lst.getMemoryView(), dtype=dtype).reshape(shape)


def written(lst, array):
    view(lst, array.dtype, array.shape)[...] = array
    return lst


def quads(count, vertexCount, rng):
    """count quads over vertexCount vertices: the flat arrays and the PolygonIndexList."""
    indices = rng.integers(0, vertexCount, 4 * count, dtype=numpy.uint32)
    starts = numpy.arange(0, 4 * count, 4, dtype=numpy.uint32)
    lengths = numpy.full(count, 4, dtype=numpy.uint32)
    polygons = PolygonIndexList(indicesAmount=4 * count, polygonAmount=count)
    for field, array in zip((polygons.indices, polygons.polyStarts, polygons.polyLengths),
                            (indices, starts, lengths)):
        written(field, array)
    return indices, starts, lengths, polygons


def shifts(centers):
    matrices = numpy.zeros((len(centers), 4, 4), numpy.float32)
    matrices[:, range(4), range(4)] = 1
    matrices[:, :3, 3] = centers
    return matrices


def numpyExtract(points, indices, starts, lengths):
    sums = numpy.add.reduceat(points[indices], starts, axis=0)
    centers = sums * (numpy.float32(1) / lengths.astype(numpy.float32))[:, None]
    return shifts(centers), shifts(-centers)


def numpyTransform(points, indices, matrices):
    corners = points[indices].reshape(len(matrices), -1, 3)
    moved = numpy.einsum("nij,nkj->nki", matrices[:, :3, :3], corners) + matrices[:, None, :3, 3]
    points[indices] = moved.reshape(-1, 3)


def main():
    arguments = options(__doc__.splitlines()[0], 5)
    count, repeat = arguments.size, arguments.repeat
    rng = numpy.random.default_rng(1)

    points = rng.uniform(-10, 10, (count, 3)).astype(numpy.float32)
    vertices = written(Vector3DList(count), points)
    indices, starts, lengths, polygons = quads(count, count, rng)

    # Rotations about z with a small shift, so repeated runs stay in range.
    angles = rng.uniform(0, 2 * numpy.pi, count)
    rotations = numpy.zeros((count, 4, 4), numpy.float32)
    rotations[:, 0, 0] = rotations[:, 1, 1] = numpy.cos(angles)
    rotations[:, 0, 1], rotations[:, 1, 0] = -numpy.sin(angles), numpy.sin(angles)
    rotations[:, 2, 2] = rotations[:, 3, 3] = 1
    rotations[:, :3, 3] = 0.001
    matrices = written(Matrix4x4List(count), rotations)
    unsharedPoints = rng.uniform(-10, 10, (4 * count, 3)).astype(numpy.float32)
    unsharedVertices = written(Vector3DList(4 * count), unsharedPoints)
    unsharedIndices = numpy.arange(4 * count, dtype=numpy.uint32)
    unshared = PolygonIndexList(indicesAmount=4 * count, polygonAmount=count)
    for field, array in zip((unshared.indices, unshared.polyStarts, unshared.polyLengths),
                            (unsharedIndices, starts, lengths)):
        written(field, array)

    # The native results match NumPy's before anything is timed.
    transforms, inverted = extractFaceTransforms(vertices, polygons)
    expected = numpyExtract(points, indices, starts, lengths)
    for got, want in zip((transforms, inverted), expected):
        assert numpy.allclose(view(got, numpy.float32, (count, 4, 4)), want, atol=1e-5)
    newVertices, _ = detachFaces(vertices, polygons)
    assert numpy.array_equal(view(newVertices, numpy.float32, (4 * count, 3)), points[indices])
    before = view(unsharedVertices, numpy.float32, (4 * count, 3)).copy()
    transformFaces(unsharedVertices, unshared, matrices)
    numpyTransform(before, unsharedIndices, rotations)
    assert numpy.allclose(view(unsharedVertices, numpy.float32, (4 * count, 3)), before, atol=1e-4)

    rows = [
        ("extractFaceTransforms", "quads", best(lambda: extractFaceTransforms(vertices, polygons), repeat),
         "gather + add.reduceat", best(lambda: numpyExtract(points, indices, starts, lengths), repeat)),
        ("transformFaces", "unshared quads",
         best(lambda: transformFaces(unsharedVertices, unshared, matrices), repeat),
         "gather + einsum + scatter", best(lambda: numpyTransform(unsharedPoints, unsharedIndices, rotations), repeat)),
        ("detachFaces", "4x indices", best(lambda: detachFaces(vertices, polygons), repeat),
         "vertices[indices]", best(lambda: points[indices], repeat)),
    ]
    print("{} polygons, best of {}; ratio = NumPy time / native time (above 1: native is faster)".format(
        count, repeat))
    for name, kind, ours, peer, theirs in rows:
        print("{:22} {:15} {:9.2f} ms   {:26} {:6.2f}".format(name, kind, ours * 1000, peer, theirs / ours))


if __name__ == "__main__":
    main()
