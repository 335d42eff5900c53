"""Each list routine of the float operations on two DoubleLists of 10^6 elements, against NumPy's
ufunc (or the nearest NumPy expression) on float64 arrays, in the same run."""

import numpy

from kalvor.data_structures.lists.core_lists import DoubleList
from kalvor.nodes.number.float_ops import operationByName
from ratios import best, options

# name: the NumPy peer over arrays a and b (one-input operations read only a).
PEERS = {
    "Add": lambda a, b: numpy.add(a, b),
    "Subtract": lambda a, b: numpy.subtract(a, b),
    "Multiply": lambda a, b: numpy.multiply(a, b),
    "Divide": lambda a, b: numpy.divide(a, b),
    "Sin": lambda a, b: numpy.sin(a),
    "Cos": lambda a, b: numpy.cos(a),
    "Tangent": lambda a, b: numpy.tan(a),
    "Arcsin": lambda a, b: numpy.arcsin(numpy.clip(a, -1, 1)),
    "Arccosine": lambda a, b: numpy.arccos(numpy.clip(a, -1, 1)),
    "Arctangent": lambda a, b: numpy.arctan(a),
    "Power": lambda a, b: numpy.power(numpy.abs(a), b),
    "Logarithm": lambda a, b: numpy.log(numpy.abs(a)) / numpy.log(b),
    "Minimum": lambda a, b: numpy.minimum(a, b),
    "Maximum": lambda a, b: numpy.maximum(a, b),
    "Modulo": lambda a, b: numpy.mod(a, b),
    "Absolute": lambda a, b: numpy.abs(a),
    "Floor": lambda a, b: numpy.floor(a),
    "Ceiling": lambda a, b: numpy.ceil(a),
    "Square Root": lambda a, b: numpy.sqrt(numpy.abs(a)),
    "Invert": lambda a, b: numpy.negative(a),
    "Reciprocal": lambda a, b: numpy.reciprocal(a),
    "Snap": lambda a, b: numpy.round(a / b) * b,
    "Arctangent B/A": lambda a, b: numpy.arctan2(b, a),
    "Hypotenuse": lambda a, b: numpy.hypot(a, b),
    "Copy Sign": lambda a, b: numpy.copysign(a, b),
    "Floor Division": lambda a, b: numpy.floor_divide(a, b),
}
ARITHMETIC = ("Add", "Subtract", "Multiply", "Divide")


def doubles(array):
    values = DoubleList(length=len(array))
    numpy.frombuffer(values.getMemoryView(), dtype=numpy.float64)[:] = array
    return values


def main():
    arguments = options(__doc__, repeat=15)
    n, repeat = arguments.size, arguments.repeat
    rng = numpy.random.default_rng(7)
    a, b = rng.uniform(-5, 5, n), rng.uniform(0.5, 5, n)
    listA, listB = doubles(a), doubles(b)
    print(f"{n} elements, best of {repeat}; ratio = NumPy time / list routine time (above 1: faster)")
    print(f"{'operation':<16} {'routine':<10} {'ms':>8} {'ratio':>6}")
    for name, peer in PEERS.items():
        operation = operationByName[name]
        peerTime = best(lambda: peer(a, b), repeat)
        if operation.type == "A":
            routines = [("A", lambda: operation.execute_A(listA))]
        else:
            routines = [("both", lambda: operation.execute_A_B(listA, listB)),
                        ("left", lambda: operation.execute_A_B(listA, 2.5)),
                        ("right", lambda: operation.execute_A_B(2.5, listB))]
        for kind, routine in routines:
            mine = best(routine, repeat)
            mark = "  (target 0.83)" if name in ARITHMETIC else ""
            print(f"{name:<16} {kind:<10} {mine * 1000:8.3f} {peerTime / mine:6.2f}{mark}")


main()
