"""Strengths of 10^6 vectors from the radial, lag, table, reshape and eased falloffs through the
evaluator, against the uniform falloff through the same evaluator and against each written in Python;
also the add and max blends, the index pattern and the two axial falloffs."""

import math

from ratios import best, options

from mathutils import Vector

from kalvor.algorithms.interpolations.implementations import Linear
from kalvor.data_structures.falloffs.evaluation import FalloffEvaluator
from kalvor.data_structures.lists.core_lists import DoubleList, Vector3DList
from kalvor.nodes.falloff.axial_falloff import BiAxialFalloff, UniAxialFalloff
from kalvor.nodes.falloff.blend_falloffs import AddFalloffs, MaxFalloffs
from kalvor.nodes.falloff.eased_falloff import EasedFalloff
from kalvor.nodes.falloff.index_pattern_falloff import IndexPatternFalloff
from kalvor.nodes.falloff.lag_falloff import LagFalloff
from kalvor.nodes.falloff.radial_falloff import RadialFalloff
from kalvor.nodes.falloff.reshape_falloff import ReshapeFalloff
from kalvor.nodes.falloff.table_falloff import TableFalloff
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff


def main():
    arguments = options(__doc__, repeat=5)
    n = arguments.size
    points = [(i % 97 * 0.1, 0.0, 0.0) for i in range(n)]
    vectors = Vector3DList.fromValues(points)
    table = [i % 10 * 0.1 for i in range(n // 2)]

    def python_radial(point):
        d = math.sqrt(point[0] ** 2 + point[1] ** 2 + point[2] ** 2)
        return 1.0 if d <= 2.0 else (1.0 - (d - 2.0) * 0.25 if d <= 6.0 else 0.0)

    def python_lag(index):
        t = 30.0 - index * 5.0
        return 0.0 if t <= 0.0 else (t / 20.0 if t < 20.0 else 1.0)

    def python_table(index):
        return table[index] if index < len(table) else 0.0

    cases = [
        ("radial", RadialFalloff(Vector((0, 0, 0)), 2, 4), lambda: [python_radial(p) for p in points]),
        ("lag", LagFalloff(30, 20, 5), lambda: [python_lag(i) for i in range(n)]),
        ("table", TableFalloff(DoubleList.fromValues(table), 0.0), lambda: [python_table(i) for i in range(n)]),
        ("reshape of uniform", ReshapeFalloff(UniformFalloff(0.4), 0.2, 0.8),
         lambda: [0.4 * 0.6 + 0.2 + 0.0 * i for i in range(n)]),
        ("eased uniform", EasedFalloff(UniformFalloff(0.4), Linear()),
         lambda: [min(max(0.4 + 0.0 * i, 0.0), 1.0) for i in range(n)]),
        ("add of uniforms", AddFalloffs(UniformFalloff(0.4), UniformFalloff(0.2), 0.5),
         lambda: [0.4 + 0.5 * 0.2 + 0.0 * i for i in range(n)]),
        ("max of uniforms", MaxFalloffs(UniformFalloff(0.4), UniformFalloff(0.2)),
         lambda: [max(0.4, 0.2 + 0.0 * i) for i in range(n)]),
        ("index pattern", IndexPatternFalloff(3, 0.2, 0.9), lambda: [0.9 if i % 3 == 0 else 0.2 for i in range(n)]),
        ("uni-axial", UniAxialFalloff(Vector((0, 0, 0)), Vector((1, 0, 0)), 4),
         lambda: [min(max(1.0 - p[0] / 4.0, 0.0), 1.0) for p in points]),
        ("bi-axial", BiAxialFalloff(Vector((0, 0, 0)), Vector((1, 0, 0)), 4),
         lambda: [max(1.0 - abs(p[0]) / 4.0, 0.0) for p in points]),
    ]
    uniform = FalloffEvaluator.create(UniformFalloff(0.4), "Location")
    uniform.evaluateList(vectors)  # the first run pays for warming the allocator
    base = best(lambda: uniform.evaluateList(vectors), arguments.repeat)
    print("{} vectors, best of {}; ratios: our time / uniform's (the evaluate's own cost, near 1 is "
          "cheap), Python time / ours (above 1: faster)".format(n, arguments.repeat))
    print("{:20} {:>9} {:>9} {:>9}".format("falloff", "ms", "/uniform", "Python/"))
    print("{:20} {:9.3f} {:9.2f} {:>9}".format("uniform", base * 1000, 1.0, "-"))
    for name, falloff, peer in cases:
        evaluator = FalloffEvaluator.create(falloff, "Location")
        ours = best(lambda: evaluator.evaluateList(vectors), arguments.repeat)
        print("{:20} {:9.3f} {:9.2f} {:9.2f}".format(name, ours * 1000, ours / base,
                                                     best(peer, arguments.repeat) / ours))


if __name__ == "__main__":
    main()
