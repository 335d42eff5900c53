"""The matrix and object nodes: calcMatrices of the shift matrix node on 10^6 vectors against NumPy
(an identity stack with the translation column set), and execute_List of the object transform output
node on 10^4 stand-in objects against a Python loop assigning prebuilt host matrices."""

import numpy

import bpy
from kalvor.data_structures.lists.core_lists import Matrix4x4List, Vector3DList
from kalvor.nodes.matrix.shift_matrix import ShiftMatrixNode
from kalvor.nodes.object.object_transform_output import ObjectTransformOutputNode
from mathutils import Matrix
from ratios import best, options


def main():
    arguments = options(__doc__, repeat=5)
    n, repeat = arguments.size, arguments.repeat
    objectCount = max(1, n // 100)
    translations = numpy.random.default_rng(3).uniform(-10, 10, (n, 3)).astype(numpy.float32)
    vectors = Vector3DList(length=n)
    numpy.frombuffer(vectors.getMemoryView(), dtype=numpy.float32)[:] = translations.ravel()
    shift = ShiftMatrixNode()

    def numpyShifts():
        stack = numpy.zeros((n, 4, 4), dtype=numpy.float32)
        stack[:, range(4), range(4)] = 1
        stack[:, :3, 3] = translations
        return stack

    objects = [bpy.types.Object(str(i)) for i in range(objectCount)]
    hostMatrices = [Matrix.Translation((i, 0, 0)) for i in range(objectCount)]
    matrices = Matrix4x4List.fromValues(hostMatrices)
    output = ObjectTransformOutputNode()

    def pythonLoop():
        for o, m in zip(objects, hostMatrices):
            o.matrix_world = m

    rows = [
        ("calcMatrices", n, best(lambda: shift.calcMatrices(vectors), repeat),
         [("identity stack + translation column", best(numpyShifts, repeat))]),
        ("execute_List", objectCount, best(lambda: output.execute_List(objects, matrices), repeat),
         [("zip loop over host matrices", best(pythonLoop, repeat))]),
    ]
    print(f"best of {repeat}; ratio = peer time / node time (above 1: faster)")
    for name, size, ours, peers in rows:
        cells = "  ".join(f"{peer} {theirs / ours:6.2f}" for peer, theirs in peers)
        print(f"{name:14} {size:>8}  {ours * 1000:8.2f} ms  {cells}")


if __name__ == "__main__":
    main()
