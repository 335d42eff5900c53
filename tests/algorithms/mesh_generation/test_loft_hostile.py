"""Adversarial lofts: random attribute values and spline lists, and splines whose overrides change
the loft, its list or themselves in the middle of a call. Nothing may crash or write outside a
list (run under the sanitizer build); where a call succeeds on unchanged attributes, the vertices
fit the grid values."""

import random

import pytest

from kalvor.algorithms.mesh_generation.loft import LinearLoft, SmoothLoft
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.data_structures.splines.cubic_spline import CubicSpline
from kalvor.data_structures.splines.linear_spline import LinearSpline
from kalvor.data_structures.splines.spline_core import Spline

NAN, INF = float("nan"), float("inf")
CURRENT = []  # the loft under test, for the overrides


def vectors(n, z=0.0):
    return Vector3DList.fromValues([(i, i * i % 3, z) for i in range(n)])


class Shrinking(LinearSpline):
    def ensureUniformConverter(self, resolution):
        self.points.clear()
        LinearSpline.ensureUniformConverter(self, resolution)


class Clearing(LinearSpline):
    def isEvaluable(self):
        if CURRENT and isinstance(CURRENT[0].splines, list):
            CURRENT[0].splines.clear()
        return True


class Rewriting(LinearSpline):
    """Grows every count and spoils every other attribute of the loft being computed."""

    def ensureUniformConverter(self, resolution):
        lf = CURRENT[0]
        for name, value in (("splineSamples", 100), ("subdivisions", 100), ("surfaceSamples", 100),
                            ("start", 0.9), ("end", 0.1), ("distributionType", "X"),
                            ("splineDistributionType", "X"), ("surfaceDistributionType", "X")):
            if hasattr(lf, name):
                setattr(lf, name, value)
        lf.splines = [self] * 7
        LinearSpline.ensureUniformConverter(self, resolution)


class Forgetting(LinearSpline):
    def ensureUniformConverter(self, resolution):
        LinearSpline.ensureUniformConverter(self, resolution)
        self.markChanged()


class Growing(LinearSpline):
    def ensureUniformConverter(self, resolution):
        self.points.extend(vectors(50))
        LinearSpline.ensureUniformConverter(self, resolution)


def cubic(n, cyclic=False):
    s = CubicSpline(vectors(n, 1.0), vectors(n), vectors(n), cyclic)
    s.calculateSmoothHandles(0.3)
    return s


def items(rng):
    kinds = [
        lambda: LinearSpline(vectors(rng.randint(2, 5), rng.random())),
        lambda: LinearSpline(vectors(rng.randint(0, 1))),
        lambda: cubic(rng.randint(2, 4), rng.random() < 0.5),
        lambda: Shrinking(vectors(3)),
        lambda: Clearing(vectors(3)),
        lambda: Rewriting(vectors(3)),
        lambda: Forgetting(vectors(3)),
        lambda: Growing(vectors(2)),
        lambda: None,
        lambda: 3,
        lambda: Spline(),
    ]
    weights = [6, 1, 4] + [1] * (len(kinds) - 3)
    return [rng.choices(kinds, weights)[0]() for _ in range(rng.randint(0, 5))]


NUMBERS = [-3, -1, 0, 1, 2, 2, 3, 3, 5]
RANGE = [-0.5, 0.0, 0.0, 0.3, 0.5, 1.0, 1.0, 1.5, NAN, INF]
TYPES = [None, "RESOLUTION", "RESOLUTION", "UNIFORM", "UNIFORM", "X"]


def randomise(lf, rng):
    lf.splines = None if rng.random() < 0.05 else items(rng)
    lf.splineSamples, lf.uniformResolution = rng.choice(NUMBERS), rng.choice(NUMBERS + [40])
    lf.start, lf.end, lf.cyclic = rng.choice(RANGE), rng.choice(RANGE), rng.random() < 0.5
    if isinstance(lf, LinearLoft):
        lf.subdivisions, lf.distributionType = rng.choice(NUMBERS), rng.choice(TYPES)
    else:
        lf.surfaceSamples, lf.smoothness = rng.choice(NUMBERS), rng.choice(RANGE + [-2.0])
        lf.splineDistributionType = rng.choice(TYPES)
        lf.surfaceDistributionType = rng.choice(TYPES)


def attributes(lf):
    return tuple(repr(getattr(lf, name)) for name in dir(type(lf)) if not name.startswith("_")
                 and not callable(getattr(lf, name)))


def attempt(call):
    try:
        return call()
    except Exception:
        return None


def run(lf, validated):
    """Every method, failures allowed; the vertex count checked against the grid values when no
    override changed the loft meanwhile."""
    if validated:
        attempt(lf.validate)
    before = attributes(lf)
    vertices = attempt(lf.calcVertices)
    unchanged = attributes(lf) == before
    if isinstance(lf, LinearLoft):
        params = attempt(lf.getGridParameters)
        if vertices is not None and params is not None and unchanged and attributes(lf) == before:
            assert len(vertices) == params["xDivisions"] * params["yDivisions"]
    elif vertices is not None and unchanged:
        assert len(vertices) == lf.splineSamples * lf.surfaceSamples
    attempt(lf.calcEdgeIndices)
    attempt(lf.calcPolygonIndices)


@pytest.mark.parametrize("cls", [LinearLoft, SmoothLoft])
@pytest.mark.parametrize("seed", range(6))
def test_random_lofts(cls, seed, unraisable):
    rng = random.Random(seed)
    with unraisable():
        for _ in range(300):
            lf = cls()
            CURRENT[:] = [lf]
            randomise(lf, rng)
            run(lf, rng.random() < 0.5)
    CURRENT.clear()
