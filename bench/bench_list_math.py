"""List math on 10^6 elements against the same computation in NumPy (float32)."""

import math

import numpy

from kalvor.data_structures.lists.core_lists import EulerList, Vector3DList
from kalvor.math.list_math import composeMatrixList, transformVector3DList
from ratios import best, options

F = numpy.float32


def matrix():
    """A rotation and a translation, so repeated runs keep the values bounded."""
    c, s = math.cos(0.3), math.sin(0.3)
    return [[c, -s, 0, 1], [s, c, 0, 2], [0, 0, 1, 3], [0, 0, 0, 1]]


def vectors(n):
    flat = numpy.arange(3 * n, dtype=F) % 101
    lst = Vector3DList(length=n)
    numpy.frombuffer(lst.getMemoryView(), dtype=F)[:] = flat
    return lst, flat.reshape(n, 3)


def transform_cases(n):
    lst, array = vectors(n)
    m = numpy.array(matrix(), dtype=F)
    block, shift = m[:3, :3].copy(), m[:3, 3].copy()
    transposed = block.T.copy()
    scratch = numpy.empty_like(array)

    def with_einsum():
        numpy.einsum("ij,nj->ni", block, array, out=scratch)
        numpy.add(scratch, shift, out=array)

    def with_matmul():
        numpy.matmul(array, transposed, out=scratch)
        numpy.add(scratch, shift, out=array)

    rows = matrix()
    return lambda: transformVector3DList(lst, rows), with_einsum, with_matmul


def compose_cases(n):
    rng = numpy.random.default_rng(4)
    locations, angles, scales = (rng.uniform(-2, 2, (n, 3)).astype(F) for _ in range(3))
    loc_list, scale_list = Vector3DList(length=n), Vector3DList(length=n)
    numpy.frombuffer(loc_list.getMemoryView(), dtype=F)[:] = locations.ravel()
    numpy.frombuffer(scale_list.getMemoryView(), dtype=F)[:] = scales.ravel()
    rot_list = EulerList.fromValues([tuple(a) for a in angles.tolist()])  # no memory view: order XYZ

    def numpy_compose():
        cx, cy, cz = (numpy.cos(angles[:, i]) for i in range(3))
        sx, sy, sz = (numpy.sin(angles[:, i]) for i in range(3))
        out = numpy.zeros((n, 4, 4), dtype=F)
        # Rz·Ry·Rx, each column scaled, then the translation.
        out[:, 0, 0], out[:, 0, 1], out[:, 0, 2] = cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx
        out[:, 1, 0], out[:, 1, 1], out[:, 1, 2] = sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx
        out[:, 2, 0], out[:, 2, 1], out[:, 2, 2] = -sy, cy * sx, cy * cx
        out[:, :3, :3] *= scales[:, None, :]
        out[:, :3, 3] = locations
        out[:, 3, 3] = 1
        return out

    return lambda: composeMatrixList(loc_list, rot_list, scale_list), numpy_compose


def main():
    arguments = options(__doc__, repeat=5)
    n, repeat = arguments.size, arguments.repeat
    ours, einsum, matmul = transform_cases(n)
    compose_ours, compose_numpy = compose_cases(n)
    rows = [("transformVector3DList", best(ours, repeat), {"einsum": best(einsum, repeat),
                                                           "matmul": best(matmul, repeat)}),
            ("composeMatrixList", best(compose_ours, repeat), {"numpy": best(compose_numpy, repeat)})]
    print(f"{n} elements, best of {repeat}; ratio = NumPy time / list math time (above 1: faster)")
    for name, mine, peers in rows:
        cells = "  ".join(f"{peer} {time / mine:5.2f}" for peer, time in peers.items())
        print(f"{name:24} {mine * 1000:8.2f} ms  {cells}")


if __name__ == "__main__":
    main()
