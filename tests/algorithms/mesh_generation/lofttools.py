"""What the loft tests share: splines from point values, vertices as float32 arrays, and a grid
module that records its calls."""

import numpy

from kalvor.algorithms.mesh_generation import grid
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.linear_spline import LinearSpline

F = numpy.float32


def linear(values, cyclic=False, cls=LinearSpline):
    s = cls(Vector3DList.fromValues(values))
    s.cyclic = cyclic
    return s


def array(vectors):
    return numpy.frombuffer(vectors.getMemoryView(), dtype=F).reshape(-1, 3).copy()


class Recorder:
    """Stands in for a grid function: records its arguments and returns itself."""

    def __init__(self):
        self.calls = []

    def __call__(self, *args, **kwargs):
        self.calls.append((args, kwargs))
        return self


def record_grid(monkeypatch):
    """grid.quadEdges and grid.quadPolygons replaced by recorders, for the length of a test."""
    edges, polygons = Recorder(), Recorder()
    monkeypatch.setattr(grid, "quadEdges", edges)
    monkeypatch.setattr(grid, "quadPolygons", polygons)
    return edges, polygons
