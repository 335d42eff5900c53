"""The lofts' calcVertices against NumPy (float32): the linear loft of 50 splines sampled 1000 times
with 4 subdivision lines between neighbours, by parameter and by arc length, against the same blends
a·(1 − t) + b·t of pre-sampled arrays (the sampling itself left out of NumPy's time)."""

import numpy

from kalvor.algorithms.mesh_generation.loft import LinearLoft
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.linear_spline import LinearSpline
from ratios import best, options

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


def main():
    arguments = options(__doc__, repeat=10, size=1000)
    samples, repeat = arguments.size, arguments.repeat
    resolution, uniform, blends = linear_cases(50, samples, 4)
    peer = best(blends, repeat)
    print(f"50 splines, {samples} samples, 4 subdivisions, best of {repeat}; "
          "ratio = NumPy time / loft time (above 1: faster)")
    for name, ours in (("LinearLoft RESOLUTION", resolution), ("LinearLoft UNIFORM", uniform)):
        mine = best(ours, repeat)
        print(f"{name:28} {mine * 1000:8.3f} ms  numpy {peer / mine:6.2f}")


if __name__ == "__main__":
    main()
