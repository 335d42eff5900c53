"""Falloff strengths of 10^6 vectors through the evaluator, against a falloff written in Python."""

from ratios import best, options

from kalvor.data_structures.falloffs.evaluation import FalloffEvaluator
from kalvor.data_structures.lists.core_lists import Vector3DList
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff


def main():
    arguments = options(__doc__, repeat=5)
    n = arguments.size
    vectors = Vector3DList(length=n)
    uniform = FalloffEvaluator.create(UniformFalloff(0.4), "Location")
    clamped = FalloffEvaluator.create(UniformFalloff(2.5), "Location", True)
    # The peer is a falloff written in Python: one call per element.
    def strength(index, value=0.4):
        return value + 0.0 * index

    def clampedStrength(index, value=2.5):
        return min(max(value + 0.0 * index, 0.0), 1.0)

    rows = [
        ("uniform", best(lambda: uniform.evaluateList(vectors), arguments.repeat),
         best(lambda: [strength(i) for i in range(n)], arguments.repeat)),
        ("uniform, clamped", best(lambda: clamped.evaluateList(vectors), arguments.repeat),
         best(lambda: [clampedStrength(i) for i in range(n)], arguments.repeat)),
    ]
    print("{} vectors, best of {}; ratio: Python time / evaluator time (above 1: faster)".format(
        n, arguments.repeat))
    for name, ours, peer in rows:
        print("{:18} {:9.3f} ms {:7.2f}".format(name, ours * 1000, peer / ours))


if __name__ == "__main__":
    main()
