"""The vector operation table's list paths on 10^6 vectors against NumPy float32 doing the same."""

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


def snap(a, step):
    with numpy.errstate(divide="ignore", invalid="ignore"):
        return numpy.where(step != 0, numpy.round(a / step) * step, a)


def normalize(a, lengths):
    norms = numpy.sqrt(numpy.einsum("ij,ij->i", a, a))
    scale = numpy.divide(lengths, norms, out=numpy.zeros_like(norms), where=norms > 0)
    return a * scale[:, None]


def cases(n):
    rng = numpy.random.default_rng(7)
    a, b = (rng.uniform(-10, 10, (n, 3)).astype(F) for _ in range(2))
    b[::7] = 0  # zero step components for Snap
    single = numpy.array([0.5, -2, 3], dtype=F)
    numbers = rng.uniform(0.5, 2, n)  # float64, as a DoubleList holds them
    a_list, b_list, numbers_list = vector_list(a), vector_list(b), double_list(numbers)
    vector, number = Vector(single.tolist()), 1.5

    rows = []
    for name, peer in (("Add", numpy.add), ("Cross", numpy.cross), ("Snap", snap)):
        op = operationByName[name]
        rows += [
            (name, "both", lambda op=op: op.execute_vA_vB(a_list, b_list), lambda p=peer: p(a, b)),
            (name, "left", lambda op=op: op.execute_vA_vB(a_list, vector), lambda p=peer: p(a, single)),
            (name, "right", lambda op=op: op.execute_vA_vB(vector, b_list), lambda p=peer: p(single, b)),
        ]
    scale, norm = operationByName["Scale"], operationByName["Normalize"]
    rows += [
        ("Scale", "DoubleList", lambda: scale.execute_vA_fB(a_list, numbers_list),
         lambda: a * numbers.astype(F)[:, None]),
        ("Scale", "number", lambda: scale.execute_vA_fB(a_list, number), lambda: a * F(number)),
        ("Normalize", "DoubleList", lambda: norm.execute_vA_fB(a_list, numbers_list),
         lambda: normalize(a, numbers.astype(F))),
        ("Normalize", "number", lambda: norm.execute_vA_fB(a_list, number),
         lambda: normalize(a, F(number))),
    ]
    return rows


def main():
    arguments = options(__doc__, repeat=5)
    n, repeat = arguments.size, arguments.repeat
    print(f"{n} vectors, best of {repeat}; ratio = NumPy time / operation table time (above 1: faster)")
    rows = [(f"{name:10} {form}", ours, "numpy", peer) for name, form, ours, peer in cases(n)]
    printRatios(rows, repeat, 22)


if __name__ == "__main__":
    main()
