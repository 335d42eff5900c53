"""Curves evaluated natively through their table (ns per evaluation, against NumPy computing the same
formula over an array), and called from Python in a loop (against a plain Python function of the
same formula)."""

import math
import os
import sys

_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.join(_root, "build", "python"), os.path.join(_root, "build", "bench")]

import numpy  # noqa: E402
from ratios import best  # noqa: E402

import _kvbench_curves  # noqa: E402
import kalvor.algorithms.interpolations.implementations as lib  # noqa: E402

PI = 3.141592653589793
MIN5 = 2.0 ** -5
SCALE5 = 1 / (1 - MIN5)
K6 = -(6 + 0.5) * PI


def numpyBack(x):
    t = x - 1
    return t * t * (2.7 * t + 1.7) + 1


# name, curve, NumPy form over an array (or None), plain Python form of one value
CASES = [
    ("Linear", lib.Linear(), lambda x: x.copy(), lambda x: x),
    ("PowerIn(3)", lib.PowerIn(3), lambda x: numpy.power(x, 3.0), lambda x: math.pow(x, 3.0)),
    ("PowerInOut(3)", lib.PowerInOut(3),
     lambda x: numpy.where(x <= 0.5, 0.5 * numpy.power(2 * x, 3.0), 0.5 * numpy.power(2 * (x - 1), 3.0) + 1),
     lambda x: 0.5 * math.pow(2 * x, 3.0) if x <= 0.5 else 0.5 * math.pow(2 * (x - 1), 3.0) + 1),
    ("ExponentialIn(2, 5)", lib.ExponentialIn(2.0, 5),
     lambda x: (numpy.power(2.0, 5 * (x - 1)) - MIN5) * SCALE5,
     lambda x: (math.pow(2.0, 5 * (x - 1)) - MIN5) * SCALE5),
    ("CircularOut", lib.CircularOut(), lambda x: numpy.sqrt(1 - (x - 1) * (x - 1)),
     lambda x: math.sqrt(1 - (x - 1) * (x - 1))),
    ("SinIn", lib.SinIn(), lambda x: 1 - numpy.cos(x * PI * 0.5), lambda x: 1 - math.cos(x * PI * 0.5)),
    ("BackOut(1.7)", lib.BackOut(1.7), numpyBack, lambda x: (x - 1) * (x - 1) * (2.7 * (x - 1) + 1.7) + 1),
    ("ElasticIn(6, 1.6, 6)", lib.ElasticIn(6, 1.6, 6),
     lambda x: numpy.power(1.6, (x - 1) * 6) * numpy.sin(x * K6) * -1,
     lambda x: math.pow(1.6, (x - 1) * 6) * math.sin(x * K6) * -1),
    ("BounceOut(4, 1.5)", lib.BounceOut(4, 1.5), None, None),
    ("Mixed(0.5, Linear, SinIn)", lib.Mixed(0.5, lib.Linear(), lib.SinIn()),
     lambda x: 0.5 * (1 - numpy.cos(x * PI * 0.5)) + 0.5 * x,
     lambda x: 0.5 * (1 - math.cos(x * PI * 0.5)) + 0.5 * x),
    ("CachedInterpolation(ElasticIn)", lib.CachedInterpolation(lib.ElasticIn(6, 1.6, 6)), None, None),
]


def main():
    n, runs, loop = 10**6, 5, 10**5
    xs = numpy.linspace(0.0, 1.0, n)
    values = [i / (loop - 1) for i in range(loop)]
    print(f"native: {n} parameters, best of {runs}; numpy/native is NumPy's time per element over the curve's")
    print(f"python: {loop} calls, best of {runs}; function/curve is a plain Python function's time over the curve's")
    header = f"{'curve':32} {'native ns':>10} {'numpy/native':>13} {'call ns':>9} {'function/curve':>15}"
    print(header)
    for name, curve, numpyForm, pythonForm in CASES:
        native = min(_kvbench_curves.evaluateCurve(curve, n, 1)[0] for _ in range(runs)) / n
        peer = best(lambda: numpyForm(xs), runs) / n if numpyForm else None
        called = best(lambda: [curve(x) for x in values], runs) / loop
        plain = best(lambda: [pythonForm(x) for x in values], runs) / loop if pythonForm else None
        versusNumpy = f"{peer / native:.2f}" if peer else "-"
        versusPlain = f"{plain / called:.2f}" if plain else "-"
        print(f"{name:32} {native * 1e9:10.2f} {versusNumpy:>13} {called * 1e9:9.1f} {versusPlain:>15}")


if __name__ == "__main__":
    main()
