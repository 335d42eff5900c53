"""The vector operation table's list paths on 10^4 and 10^6 vectors against NumPy float32 computing
the same results."""

import numpy

from kalvor.data_structures.lists.core_lists import DoubleList, Vector3DList
from kalvor.nodes.vector.vector_ops import operationByName
from mathutils import Vector
from ratios import options, printRatios

F = numpy.float32


def vector_list(array):
    lst = Vector3DList(length=len(array))
    numpy.frombuffer(lst.getMemoryView(), dtype=F)[:] = array.ravel()
    return lst


def double_list(array):
    lst = DoubleList(length=len(array))
    numpy.frombuffer(lst.getMemoryView(), dtype=numpy.float64)[:] = array
    return lst


def dots(a, b):
    return numpy.einsum("ij,ij->i", a, b)


def divide(a, b):
    return numpy.divide(a, b, out=numpy.zeros_like(a), where=b != 0)


def snap(a, step):
    with numpy.errstate(divide="ignore", invalid="ignore"):
        return numpy.where(step != 0, numpy.round(a / step) * step, a)


def normalize(a, lengths):
    norms = numpy.sqrt(dots(a, a))
    scale = numpy.divide(lengths, norms, out=numpy.zeros_like(norms), where=norms > 0)
    return a * scale[:, None]


def project(a, b):
    with numpy.errstate(invalid="ignore"):  # a zero b gives no number, as the operation's does
        return b * (dots(a, b) / dots(b, b))[:, None]


def reflect(a, b):
    n = normalize(b, F(1))
    return a - n * (2 * dots(a, n))[:, None]


def cases(n):
    rng = numpy.random.default_rng(7)
    a, b = (rng.uniform(-10, 10, (n, 3)).astype(F) for _ in range(2))
    b[::7] = 0  # zero components for Divide and Snap
    single = numpy.array([0.5, -2, 3], dtype=F)
    numbers = rng.uniform(0.5, 2, n)  # float64, as a DoubleList holds them
    a_list, b_list, numbers_list = vector_list(a), vector_list(b), double_list(numbers)
    vector, number = Vector(single.tolist()), 2.5

    def pair(name):
        return operationByName[name].execute_vA_vB

    rows = []
    for name, peer in (("Add", numpy.add), ("Subtract", numpy.subtract), ("Multiply", numpy.multiply),
                       ("Snap", snap)):
        rows += [
            (name, "both", lambda f=pair(name): f(a_list, b_list), lambda p=peer: p(a, b)),
            (name, "left", lambda f=pair(name): f(a_list, vector), lambda p=peer: p(a, single)),
            (name, "right", lambda f=pair(name): f(vector, b_list), lambda p=peer: p(single, b)),
        ]
    for name, peer in (("Divide", divide), ("Cross", numpy.cross), ("Project", project), ("Reflect", reflect)):
        rows.append((name, "both", lambda f=pair(name): f(a_list, b_list), lambda p=peer: p(a, b)))
    scale, norm, absolute = (operationByName[name] for name in ("Scale", "Normalize", "Absolute"))
    rows += [
        ("Scale", "DoubleList", lambda: scale.execute_vA_fB(a_list, numbers_list),
         lambda: a * numbers.astype(F)[:, None]),
        ("Scale", "number", lambda: scale.execute_vA_fB(a_list, number), lambda: a * F(number)),
        ("Normalize", "DoubleList", lambda: norm.execute_vA_fB(a_list, numbers_list),
         lambda: normalize(a, numbers.astype(F))),
        ("Normalize", "number", lambda: norm.execute_vA_fB(a_list, number),
         lambda: normalize(a, F(number))),
        ("Absolute", "list", lambda: absolute.execute_vA(a_list), lambda: numpy.abs(a)),
    ]
    return rows


def main():
    arguments = options(__doc__, repeat=5)
    sizes = sorted({10**4, arguments.size})
    print(f"{', '.join(map(str, sizes))} vectors, best of {arguments.repeat}; "
          "ratio = NumPy time / operation table time (above 1: faster)")
    rows = [(f"{n:<8} {name:10} {form}", ours, "numpy", peer)
            for n in sizes for name, form, ours, peer in cases(n)]
    # 10^4 vectors take microseconds: more runs for a stable best.
    printRatios(rows, arguments.repeat * 20, 30)


if __name__ == "__main__":
    main()
