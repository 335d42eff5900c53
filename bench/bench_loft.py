"""The lofts' calcVertices against NumPy (float32): the linear loft of 50 splines sampled 1000 times
with 4 subdivision lines between neighbours, by parameter and by arc length, against the same blends
a·(1 − t) + b·t of pre-sampled arrays (the sampling itself left out of NumPy's time); the smooth
loft of 20 splines with 500 rows of 500 points, its cross-sections sampled by parameter and by arc
length, against NumPy smoothing the handles of the same pre-sampled rows and evaluating their cubic
segments (a rough reference: no arc-length table)."""

import numpy

from kalvor.algorithms.mesh_generation.loft import LinearLoft, SmoothLoft
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.linear_spline import LinearSpline
from ratios import best, options, printRatios

F = numpy.float32


def vectors(array):
    lst = Vector3DList(length=len(array))
    numpy.frombuffer(lst.getMemoryView(), dtype=F)[:] = array.ravel()
    return lst


def wavy(k, points):
    t = numpy.linspace(0, 10, points, dtype=F)
    return numpy.stack([t, numpy.sin(t + F(k)) * F(0.5), numpy.full(points, F(k))], axis=1).astype(F)


def linear_cases(count, samples, subdivisions, points=200):
    splines = [LinearSpline(vectors(wavy(k, points))) for k in range(count)]
    sampled = numpy.stack([numpy.frombuffer(s.getSamples(samples).getMemoryView(), dtype=F)
                           .reshape(samples, 3) for s in splines])
    step = subdivisions + 1
    t = (numpy.arange(1, step, dtype=F) / F(step))[None, :, None, None]
    blended = (numpy.arange(count - 1)[:, None] * step + numpy.arange(1, step)[None]).ravel()

    def blends():
        out = numpy.empty(((count - 1) * step + 1, samples, 3), dtype=F)
        out[::step] = sampled
        out[blended] = (sampled[:-1, None] * (F(1) - t) + sampled[1:, None] * t).reshape(-1, samples, 3)
        return out

    def loft(distribution):
        lf = LinearLoft()
        lf.splines, lf.splineSamples, lf.subdivisions = splines, samples, subdivisions
        lf.start, lf.end, lf.distributionType, lf.uniformResolution = 0.0, 1.0, distribution, 1000
        assert lf.validate()
        lf.calcVertices()  # builds the arc-length tables once, as a node's repeated runs find them
        return lf.calcVertices

    return loft("RESOLUTION"), loft("UNIFORM"), blends


def smooth_handles(p, strength):
    """Open cross-sections, all rows at once: inner points from their neighbours, ends on the ends."""
    left, right = p.copy(), p.copy()
    inner = p[:, 1:-1]
    vl, vr = p[:, :-2] - inner, p[:, 2:] - inner
    ll, lr = numpy.linalg.norm(vl, axis=2), numpy.linalg.norm(vr, axis=2)
    ok = ((ll > 0) & (lr > 0))[..., None]
    direction = vr * (ll / numpy.where(lr > 0, lr, 1))[..., None] - vl
    norm = numpy.linalg.norm(direction, axis=2)[..., None]
    direction /= numpy.where(norm > 0, norm, 1)
    left[:, 1:-1] = numpy.where(ok, inner - (ll * strength)[..., None] * direction, inner)
    right[:, 1:-1] = numpy.where(ok, inner + (lr * strength)[..., None] * direction, inner)
    return left, right


def smooth_cases(count, rows, points, strength=F(0.3)):
    splines = [LinearSpline(vectors(wavy(k, 50))) for k in range(count)]
    # row i of every open spline at i/(R − 1): its samples
    p = numpy.stack([numpy.frombuffer(s.getSamples(rows).getMemoryView(), dtype=F).reshape(rows, 3)
                     for s in splines], axis=1)
    x = numpy.linspace(0, 1, points, dtype=F) * F(count - 1)
    i = numpy.minimum(x.astype(numpy.int64), count - 2)
    u = (x - i)[None, :, None]
    m = F(1) - u

    def cubic_rows():
        left, right = smooth_handles(p, strength)
        return (p[:, i] * (m * m * m) + right[:, i] * (F(3) * m * m * u)
                + left[:, i + 1] * (F(3) * m * u * u) + p[:, i + 1] * (u * u * u))

    def loft(surface):
        lf = SmoothLoft()
        lf.splines, lf.splineSamples, lf.surfaceSamples = splines, rows, points
        lf.start, lf.end, lf.smoothness = 0.0, 1.0, strength
        lf.splineDistributionType, lf.surfaceDistributionType = "RESOLUTION", surface
        lf.uniformResolution = 100
        assert lf.validate()
        return lf.calcVertices

    return loft("RESOLUTION"), loft("UNIFORM"), cubic_rows


def main():
    arguments = options(__doc__, repeat=10, size=1000)
    samples, repeat = arguments.size, arguments.repeat
    resolution, uniform, blends = linear_cases(50, samples, 4)
    print(f"50 splines, {samples} samples, 4 subdivisions, best of {repeat}; "
          "ratio = NumPy time / loft time (above 1: faster)")
    printRatios([("LinearLoft RESOLUTION", resolution, "numpy", blends),
                 ("LinearLoft UNIFORM", uniform, "numpy", blends)], repeat, 28)
    resolution, uniform, cubic_rows = smooth_cases(20, 500, 500)
    peer = best(cubic_rows, repeat)
    print(f"20 splines, 500 rows of 500 points, best of {repeat}")
    times = {}
    for name, ours in (("SmoothLoft RESOLUTION", resolution), ("SmoothLoft UNIFORM", uniform)):
        times[name] = mine = best(ours, repeat)
        print(f"{name:28} {mine * 1000:8.3f} ms  numpy {peer / mine:6.2f}")
    print("UNIFORM / RESOLUTION time: {:.2f}".format(
        times["SmoothLoft UNIFORM"] / times["SmoothLoft RESOLUTION"]))


if __name__ == "__main__":
    main()
