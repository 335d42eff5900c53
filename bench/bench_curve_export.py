"""Curve export of a LinearSpline of 10^6 points: its repacking into x, y, z, 1.0 per point against
numpy.hstack of the same points and a column of ones into an (n, 4) float32 array. Both hand their
buffer to the same host that does nothing with it, so the ratio is the repacking and the few host
calls around it."""

import types

import numpy

from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.curve_export import setSplinesOnBlenderObject
from kalvor.data_structures.splines.linear_spline import LinearSpline
from ratios import best, options


class Points:
    def add(self, count):
        pass

    def foreach_set(self, attribute, buffer):
        self.buffer = buffer  # kept, as a host keeps what it was given until it has read it


class HostSpline:
    def __init__(self):
        self.points = Points()
        self.use_cyclic_u = False


class Splines:
    def clear(self):
        pass

    def new(self, kind):
        return HostSpline()


def main():
    arguments = options(__doc__, repeat=9)
    n, repeat = arguments.size, arguments.repeat
    rows = numpy.random.default_rng(5).uniform(-100, 100, (n, 3)).astype(numpy.float32)
    points = Vector3DList(length=n)
    numpy.frombuffer(points.getMemoryView(), dtype=numpy.float32)[:] = rows.ravel()
    spline = LinearSpline(points)
    splines = Splines()
    curve = types.SimpleNamespace(type="CURVE", data=types.SimpleNamespace(splines=splines))

    def peer():
        host = splines.new("POLY")
        host.use_cyclic_u = False
        host.points.add(n - 1)
        host.points.foreach_set("co", numpy.hstack((rows, numpy.ones((n, 1), numpy.float32))))

    mine = best(lambda: setSplinesOnBlenderObject(curve, [spline]), repeat)
    theirs = best(peer, repeat)
    print(f"{n} points, best of {repeat}; ratio = NumPy time / export time (above 1: faster)")
    print(f"setSplinesOnBlenderObject (LinearSpline) {mine * 1000:8.2f} ms  hstack {theirs / mine:5.2f}")


if __name__ == "__main__":
    main()
