"""Each list routine of the float operations on DoubleLists of 10^6 elements of random signs, against
the NumPy expression that computes the same result on float64 arrays (the nearest one where NumPy
has none), in the same run: two lists against two arrays, a list and a number against an array and
that number."""

import numpy

from kalvor.data_structures.lists.core_lists import DoubleList
from kalvor.nodes.number.float_ops import operationByName
from ratios import options, printRatios

NUMBER = 2.5


def guarded(function):
    def peer(*arguments):
        with numpy.errstate(all="ignore"):
            return function(*arguments)
    return peer


def divide(a, b):
    return numpy.divide(a, b, out=numpy.zeros_like(numpy.asarray(a * b)), where=numpy.asarray(b) != 0)


def snap(a, step):
    return numpy.where(step != 0, numpy.ceil(a / step - 0.5) * step, a)


# name: the NumPy peer of a and b (one-input operations read only a); the operations that test
# signs get b of random signs too, the rest a b above 0.5.
PEERS = {
    "Add": numpy.add,
    "Subtract": numpy.subtract,
    "Multiply": numpy.multiply,
    "Divide": divide,
    "Sin": lambda a: numpy.sin(a),
    "Cos": lambda a: numpy.cos(a),
    "Tangent": lambda a: numpy.tan(a),
    "Arcsin": lambda a: numpy.arcsin(numpy.clip(a, -1, 1)),
    "Arccosine": lambda a: numpy.arccos(numpy.clip(a, -1, 1)),
    "Arctangent": lambda a: numpy.arctan(a),
    "Power": lambda a, b: numpy.power(numpy.abs(a), b),
    "Logarithm": lambda a, b: numpy.log(numpy.abs(a)) / numpy.log(b),
    "Minimum": numpy.minimum,
    "Maximum": numpy.maximum,
    "Modulo": numpy.mod,
    "Absolute": numpy.abs,
    "Floor": numpy.floor,
    "Ceiling": numpy.ceil,
    "Square Root": lambda a: numpy.sqrt(numpy.maximum(a, 0)),
    "Invert": numpy.negative,
    "Reciprocal": numpy.reciprocal,
    "Snap": snap,
    "Arctangent B/A": lambda a, b: numpy.arctan2(b, a),
    "Hypotenuse": numpy.hypot,
    "Copy Sign": numpy.copysign,
    "Floor Division": numpy.floor_divide,
}
SIGNED = ("Minimum", "Maximum", "Copy Sign")


def doubles(array):
    values = DoubleList(length=len(array))
    numpy.frombuffer(values.getMemoryView(), dtype=numpy.float64)[:] = array
    return values


def rows(n):
    rng = numpy.random.default_rng(7)
    a, positive, signed = rng.uniform(-5, 5, n), rng.uniform(0.5, 5, n), rng.uniform(-5, 5, n)
    lists = {id(array): doubles(array) for array in (a, positive, signed)}
    made = []
    for name, function in PEERS.items():
        operation, peer = operationByName[name], guarded(function)
        if operation.type == "A":
            made.append((name, "list", lambda o=operation: o.execute_A(lists[id(a)]), lambda p=peer: p(a)))
            continue
        b = signed if name in SIGNED else positive
        listA, listB = lists[id(a)], lists[id(b)]
        made += [
            (name, "both", lambda o=operation, x=listA, y=listB: o.execute_A_B(x, y), lambda p=peer, y=b: p(a, y)),
            (name, "left", lambda o=operation, x=listA: o.execute_A_B(x, NUMBER), lambda p=peer: p(a, NUMBER)),
            (name, "right", lambda o=operation, y=listB: o.execute_A_B(NUMBER, y), lambda p=peer, y=b: p(NUMBER, y)),
        ]
    return made


def main():
    arguments = options(__doc__, repeat=15)
    print(f"{arguments.size} elements, best of {arguments.repeat}; "
          "ratio = NumPy time / list routine time (above 1: faster)")
    printRatios([(f"{name:<16} {form}", ours, "numpy", peer) for name, form, ours, peer in rows(arguments.size)],
                arguments.repeat, 22)


if __name__ == "__main__":
    main()
