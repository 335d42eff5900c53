"""Splines on 10^6 points or samples against the same computation in NumPy (float32), and a
subclass without overrides against the plain class."""

import numpy

from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.linear_spline import LinearSpline
from ratios import options, printRatios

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


def interpolated(array, t):
    """The polyline at plain parameters t: every segment an equal share, per axis."""
    knots = numpy.linspace(0, 1, len(array), dtype=F)
    return numpy.stack([numpy.interp(t, knots, array[:, axis]) for axis in range(3)], axis=1)


def samples_cases(n):
    spline, array = polyline(n)
    t = numpy.linspace(0, 1, n, dtype=F)
    return lambda: spline.getSamples(n), lambda: interpolated(array, t).astype(F)


def uniform_samples_cases(n):
    spline, array = polyline(n)
    spline.ensureUniformConverter(1000)
    table = numpy.frombuffer(spline.getUniformParameters(1000).getMemoryView(), dtype=F)
    steps = numpy.linspace(0, 1, 1000, dtype=F)
    t = numpy.linspace(0, 1, n, dtype=F)
    return (lambda: spline.getUniformSamples(n),
            lambda: interpolated(array, numpy.interp(t, steps, table)).astype(F))


def uniform_parameters_cases(n):
    spline, array = polyline(n)

    def numpy_table():
        lengths = numpy.linalg.norm(numpy.diff(array, axis=0), axis=1)
        arc = numpy.concatenate([[0], numpy.cumsum(lengths)])
        targets = numpy.linspace(0, arc[-1], n)
        segment = numpy.clip(numpy.searchsorted(arc, targets, side="right") - 1, 0, n - 2)
        inside = (targets - arc[segment]) / numpy.where(lengths[segment] > 0, lengths[segment], 1)
        return ((segment + inside) / (n - 1)).astype(F)

    return lambda: spline.getUniformParameters(n), numpy_table


def subclass_cases(n):
    class Plain(LinearSpline):
        pass

    spline, _ = polyline(n)
    derived = Plain(spline.points)
    return lambda: derived.getSamples(n), lambda: spline.getSamples(n)


def project_cases(n):
    spline, array = polyline(n + 1)
    point = numpy.array([7.3, 2.1, 0.4], dtype=F)
    starts, directions = array[:-1], numpy.diff(array, axis=0)

    def numpy_project():
        squared = numpy.einsum("ij,ij->i", directions, directions)
        u = numpy.einsum("ij,ij->i", point - starts, directions) / numpy.where(squared > 0, squared, 1)
        numpy.clip(u, 0, 1, out=u)
        nearest = starts + u[:, None] * directions
        i = numpy.argmin(numpy.einsum("ij,ij->i", nearest - point, nearest - point))
        return (u[i] + i) / n

    target = tuple(point.tolist())
    return lambda: spline.project(target), numpy_project


def partial_length_cases(n):
    spline, array = polyline(n)
    t = numpy.linspace(0, 1, n, dtype=F)

    def numpy_length():
        samples = interpolated(array, t)
        return numpy.linalg.norm(numpy.diff(samples, axis=0), axis=1).sum()

    return lambda: spline.getPartialLength(0, 1, n), numpy_length


def trimmed_copy_cases(n):
    spline, array = polyline(n)
    return lambda: spline.getTrimmedCopy(0.1, 0.9), lambda: array[n // 10: 9 * n // 10 + 1].copy()


def main():
    arguments = options(__doc__, repeat=5)
    n, repeat = arguments.size, arguments.repeat
    rows = [("getLength", *length_cases(n)),
            ("getSamples", *samples_cases(n)),
            ("getUniformSamples (table of 1000)", *uniform_samples_cases(n)),
            ("getUniformParameters", *uniform_parameters_cases(n)),
            ("getSamples of a subclass", *subclass_cases(n), "plain class"),
            ("project (10^6 segments)", *project_cases(n)),
            ("getPartialLength(0, 1, 10^6)", *partial_length_cases(n)),
            ("getTrimmedCopy(0.1, 0.9)", *trimmed_copy_cases(n))]
    print(f"{n} points, best of {repeat}; ratio = NumPy time / spline time (above 1: faster)")
    printRatios([(name, ours, label[0] if label else "numpy", peer) for name, ours, peer, *label in rows],
                repeat, 34, 6)


if __name__ == "__main__":
    main()
