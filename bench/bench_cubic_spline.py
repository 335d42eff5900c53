"""CubicSpline against the same computation in NumPy (float32): sampling a 10^4-point spline,
smoothing the handles of 10^6 points and trimming 10^6 points; and the cost of projection per
segment, which has no fast peer."""

import numpy

from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.cubic_spline import CubicSpline
from ratios import best, options, printRatios

F = numpy.float32


def vectors(array):
    lst = Vector3DList(length=len(array))
    numpy.frombuffer(lst.getMemoryView(), dtype=F)[:] = array.ravel()
    return lst


def wave(n):
    t = numpy.linspace(0, 20, n, dtype=F)
    return numpy.stack([t, numpy.sin(t) * t, numpy.cos(3 * t)], axis=1).astype(F)


def smooth_numpy(p, strength):
    """Open spline: inner points from their neighbours, end handles on the ends."""
    left, right = p.copy(), p.copy()
    vl, vr = p[:-2] - p[1:-1], p[2:] - p[1:-1]
    ll, lr = numpy.linalg.norm(vl, axis=1), numpy.linalg.norm(vr, axis=1)
    ok = (ll > 0) & (lr > 0)
    direction = vr * (ll / numpy.where(ok, lr, 1))[:, None] - vl
    norm = numpy.linalg.norm(direction, axis=1)
    direction /= numpy.where(norm > 0, norm, 1)[:, None]
    left[1:-1] = numpy.where(ok[:, None], p[1:-1] - (ll * strength)[:, None] * direction, p[1:-1])
    right[1:-1] = numpy.where(ok[:, None], p[1:-1] + (lr * strength)[:, None] * direction, p[1:-1])
    return left, right


def smoothed(n):
    """A spline through the wave with smooth handles, and its control points as arrays."""
    p = wave(n)
    left, right = smooth_numpy(p, F(0.3))
    return CubicSpline(vectors(p), vectors(left), vectors(right)), p, left, right


def samples_cases(points, amount):
    spline, p, left, right = smoothed(points)
    t = numpy.linspace(0, 1, amount, dtype=F)

    def bernstein():
        x = t * F(points - 1)
        i = numpy.minimum(x.astype(numpy.int64), points - 2)
        u = (x - i)[:, None]
        m = F(1) - u
        return (p[i] * (m * m * m) + right[i] * (F(3) * m * m * u) + left[i + 1] * (F(3) * m * u * u)
                + p[i + 1] * (u * u * u))

    return lambda: spline.getSamples(amount), bernstein


def smooth_cases(n):
    p = wave(n)
    spline = CubicSpline(vectors(p), Vector3DList(length=n), Vector3DList(length=n))
    return lambda: spline.calculateSmoothHandles(0.3), lambda: smooth_numpy(p, F(0.3))


def trimmed_cases(n):
    spline, p, left, right = smoothed(n)
    a, b = n // 10, 9 * n // 10 + 1
    return lambda: spline.getTrimmedCopy(0.1, 0.9), lambda: (p[a:b].copy(), left[a:b].copy(), right[a:b].copy())


def projection_cost(segments, repeat):
    """Microseconds per segment of one project call (one polynomial and its roots per segment)."""
    spline, _, _, _ = smoothed(segments + 1)
    return best(lambda: spline.project((7.3, 2.1, 0.4)), repeat) / segments * 1e6


def main():
    arguments = options(__doc__, repeat=5)
    n, repeat = arguments.size, arguments.repeat
    rows = [("getSamples(10^6) of 10^4 points", *samples_cases(10**4, n)),
            ("calculateSmoothHandles(0.3)", *smooth_cases(n)),
            ("getTrimmedCopy(0.1, 0.9)", *trimmed_cases(n))]
    print(f"{n} samples or points, best of {repeat}; ratio = NumPy time / spline time (above 1: faster)")
    printRatios([(name, ours, "numpy", peer) for name, ours, peer in rows], repeat, 34, 6)
    print(f"{'project (10^3 segments)':34} {projection_cost(1000, repeat):8.2f} us per segment")


if __name__ == "__main__":
    main()
