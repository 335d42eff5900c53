"""Mesh generation against NumPy and plain Python: revolve's rings (tubeVertices, "PARAMETER"
vertices against the same outer product of pre-sampled arrays, and "PROJECT" vertices against a
Python loop over projectExtended) and line's points and edges."""

import numpy

from kalvor.algorithms.mesh_generation import line, revolve
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.linear_spline import LinearSpline
from ratios import options, printRatios

F = numpy.float32


def vector_list(array):
    lst = Vector3DList(length=len(array))
    numpy.frombuffer(lst.getMemoryView(), dtype=F)[:] = array.astype(F).ravel()
    return lst


def numpy_tube(centers, rings, tangents, resolution):
    x = rings - centers
    y = numpy.cross(tangents, x)
    radius = numpy.linalg.norm(x, axis=1)
    x = x / numpy.where(radius > 0, radius, 1)[:, None]
    yLength = numpy.linalg.norm(y, axis=1)
    y = y / numpy.where(yLength > 0, yLength, 1)[:, None]
    angles = numpy.arange(resolution) * (2 * numpy.pi / resolution)
    turned = (numpy.cos(angles)[None, :, None] * x[:, None, :]
              + numpy.sin(angles)[None, :, None] * y[:, None, :])
    return (turned * radius[:, None, None] + centers[:, None, :]).astype(F).reshape(-1, 3)


def tube_cases(rings, resolution):
    rng = numpy.random.default_rng(1)
    arrays = [rng.uniform(-1, 1, (rings, 3)).astype(F) for _ in range(3)]
    lists = [vector_list(a) for a in arrays]
    return (lambda: revolve.tubeVertices(*lists, resolution),
            lambda: numpy_tube(*arrays, resolution))


def samples(spline, method, amount):
    return numpy.frombuffer(getattr(spline, method)(amount).getMemoryView(), dtype=F).reshape(amount, 3)


def parameter_cases(rings, resolution, points=200):
    """The rings along an axis by parameter; NumPy gets the samples made, its outer product timed."""
    t = numpy.linspace(0, 6, points, dtype=F)
    axis = LinearSpline(vector_list(numpy.stack([numpy.sin(t), numpy.cos(t) * 0.3, t], axis=1)))
    profile = LinearSpline(vector_list(numpy.stack([2 + numpy.cos(3 * t), t * 0, t], axis=1)))
    centers, ringPoints = samples(axis, "getSamples", rings), samples(profile, "getSamples", rings)
    tangents = samples(profile, "getTangentSamples", rings)
    return (lambda: revolve.vertices(axis, profile, rings, resolution, "PARAMETER"),
            lambda: numpy_tube(centers, ringPoints, tangents, resolution))


def project_cases(rings, resolution, axisPoints):
    """An axis of axisPoints points: the projection's own cost grows with it, the loop's does not."""
    t = numpy.linspace(0, 6, axisPoints, dtype=F)
    axis = LinearSpline(vector_list(numpy.stack([numpy.sin(t), numpy.cos(t) * 0.3, t], axis=1)))
    profile = LinearSpline(vector_list(numpy.stack([2 + numpy.cos(3 * t), t * 0, t], axis=1)))

    def python_loop():
        centers, tangents = Vector3DList(), Vector3DList()
        samples = profile.getSamples(rings)
        for point in samples:
            location, tangent = axis.projectExtended(point)
            centers.append(location)
            tangents.append(tangent)
        return revolve.tubeVertices(centers, samples, tangents, resolution)

    return lambda: revolve.vertices(axis, profile, rings, resolution, "PROJECT"), python_loop


def line_cases(n):
    start, end = numpy.array((0, 0, 0), dtype=F), numpy.array((1, 2, 3), dtype=F)
    vertices = (lambda: line.vertices((0, 0, 0), (1, 2, 3), n),
                lambda: numpy.linspace(start, end, n, dtype=F))

    def numpy_edges():
        r = numpy.arange(n - 1, dtype=numpy.uint32)
        return numpy.column_stack((r, r + 1))

    return vertices, (lambda: line.edges(n), numpy_edges)


def main():
    arguments = options(__doc__, repeat=5)
    n = arguments.size
    tubeOurs, tubeNumpy = tube_cases(1000, 256)
    parameterOurs, parameterNumpy = parameter_cases(1000, 256)
    projectCases = [(axisPoints, *project_cases(1000, 32, axisPoints)) for axisPoints in (2, 200)]
    (verticesOurs, linspace), (edgesOurs, columnStack) = line_cases(n)
    rows = [
        ("revolve.tubeVertices", "1000 rings x 256", "numpy outer product", tubeOurs, tubeNumpy),
        ("revolve.vertices PARAMETER", "1000 rings x 256", "numpy outer product", parameterOurs,
         parameterNumpy),
    ] + [
        ("revolve.vertices PROJECT", "1000 x 32, axis {}".format(axisPoints),
         "Python projectExtended loop", ours, loop) for axisPoints, ours, loop in projectCases
    ] + [
        ("line.vertices", str(n), "numpy.linspace", verticesOurs, linspace),
        ("line.edges", str(n), "numpy.column_stack", edgesOurs, columnStack),
    ]
    print("best of {}; ratio is peer time / our time (above 1: faster)".format(arguments.repeat))
    printRatios([("{:27} {:18}".format(name, size), ours, "{:28}".format(peer), theirs)
                 for name, size, peer, ours, theirs in rows], arguments.repeat, 46)


if __name__ == "__main__":
    main()
