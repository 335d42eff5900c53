"""The list algorithms against the interpreter's and NumPy's own ways of doing the same, in one run.

Each cell is the peer's best time divided by the list algorithm's (above 1: the algorithm is
faster). Calls of the convenience functions include the selection, which asks the socket registry
for the data type's default value at every call.

    PYTHONPATH=build/python /usr/bin/python3 bench/bench_list_algorithms.py [--size N] [--repeat R]
"""

import array
import random
from itertools import cycle, islice

import numpy
from ratios import best, options

from kalvor.algorithms.lists.repeat import repeat
from kalvor.algorithms.lists.reverse import reverse
from kalvor.algorithms.lists.sample import sample_RawList
from kalvor.algorithms.lists.shuffle import shuffle_RawList
from kalvor.data_structures.lists.core_lists import DoubleList, FloatList, Matrix4x4List, Vector3DList

CALLS = 10**4  # calls per timed run where one call is too short to time


def calls(function):
    def loop():
        for _ in range(CALLS):
            function()
    return loop


def repeatRows(size):
    short = [1.0, 2.0, 3.0]
    shortTyped = DoubleList.fromValues(short)
    values = [float(i) for i in range(size)]
    typed = DoubleList.fromValues(values)
    numbers = numpy.array(values)
    n = 10 * size
    return [
        ("repeat 3 -> 7, Python list, per call", calls(lambda: repeat("Object List", short, 7)),
         {"islice(cycle)": calls(lambda: list(islice(cycle(short), 7))),
          "l * k": calls(lambda: (short * 3)[:7])}),
        ("repeat 3 -> 7, DoubleList, per call", calls(lambda: repeat("Float List", shortTyped, 7)),
         {"islice(cycle)": calls(lambda: list(islice(cycle(short), 7))),
          "l * k": calls(lambda: (short * 3)[:7])}),
        ("repeat 10^6 -> 10^7, Python list", lambda: repeat("Object List", values, n),
         {"islice(cycle)": lambda: list(islice(cycle(values), n)), "l * k": lambda: values * 10}),
        ("repeat 10^6 -> 10^7, DoubleList", lambda: repeat("Float List", typed, n),
         {"islice(cycle)": lambda: list(islice(cycle(values), n)), "l * k": lambda: values * 10,
          "numpy.tile": lambda: numpy.tile(numbers, 10)}),
    ]


def reverseRows(size):
    values = [float(i) for i in range(size)]
    typed = DoubleList.fromValues(values)
    doubles = array.array("d", values)
    numbers = numpy.array(values)
    return [
        ("reverse 10^6, Python list", lambda: reverse("Object List", values),
         {"l[::-1]": lambda: values[::-1]}),
        ("reverse 10^6, DoubleList", lambda: reverse("Float List", typed),
         {"l[::-1]": lambda: values[::-1], "array.reverse (in place)": doubles.reverse,
          "numpy a[::-1].copy()": lambda: numbers[::-1].copy()}),
    ]


def shuffleRows(size):
    values = list(range(size))
    rng = numpy.random.default_rng(1)
    rows = []
    for listClass, shape in ((FloatList, (size,)), (Vector3DList, (size, 3)), (Matrix4x4List, (size, 4, 4))):
        typed = listClass(size)
        numbers = numpy.zeros(shape, numpy.float32)
        rows.append(("shuffle_RawList 10^6 " + listClass.__name__, lambda typed=typed: shuffle_RawList(typed, 3),
                     {"random.shuffle": lambda: random.shuffle(values),
                      "Generator.shuffle": lambda numbers=numbers: rng.shuffle(numbers)}))
    return rows


def sampleRows(size):
    typed = FloatList(size)
    values = list(range(size))
    rng = numpy.random.default_rng(1)
    return [("sample_RawList 10^6, amount {}".format(amount), lambda amount=amount: sample_RawList(typed, amount, 3),
             {"random.sample": lambda amount=amount: random.sample(values, amount),
              "choice(replace=False)": lambda amount=amount: rng.choice(size, amount, replace=False)})
            for amount in (100, 3999, 4000, size // 2)]


def main():
    arguments = options(__doc__, repeat=7)
    rows = (repeatRows(arguments.size) + reverseRows(arguments.size) + shuffleRows(arguments.size)
            + sampleRows(arguments.size))
    print("{} elements, best of {}; per-call rows time {} calls; cells: peer time / our time".format(
        arguments.size, arguments.repeat, CALLS))
    width = max(len(name) for name, _, _ in rows)
    for name, ours, peers in rows:
        mine = best(ours, arguments.repeat)
        cells = ["{} {:.2f}".format(peer, best(function, arguments.repeat) / mine)
                 for peer, function in peers.items()]
        print("{}  {:9.3f} ms   {}".format(name.ljust(width), mine * 1000, "   ".join(cells)))


if __name__ == "__main__":
    main()
