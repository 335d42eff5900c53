"""Filling a real mesh's vertices inside the host application: foreach_set("co", ...) from a
Vector3DList's memory view against the same from a NumPy float32 array of equal contents.

Both hand the host a buffer of single-precision floats, which it reads without converting item by
item; the cell is NumPy's best time divided by the typed list's (above 1: the typed list is faster).

    blender -b --factory-startup --python bench/bench_host_vertices.py [-- --size N --repeat R]
"""

import os
import sys

_here = os.path.dirname(os.path.abspath(__file__))
# After the host's own module folders, so its bpy and mathutils stay the ones imported.
sys.path += [_here, os.path.join(os.path.dirname(_here), "build", "python")]
sys.argv = sys.argv[:1] + (sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else [])

import bpy  # noqa: E402
import numpy  # noqa: E402
from ratios import measure, options, report  # noqa: E402

from kalvor.data_structures.lists.core_lists import Vector3DList  # noqa: E402


def main():
    arguments = options(__doc__.splitlines()[0], repeat=10)
    flat = numpy.arange(3 * arguments.size, dtype=numpy.float32) * numpy.float32(0.25)
    mesh = bpy.data.meshes.new("bench vertices")
    mesh.vertices.add(arguments.size)
    vertices = mesh.vertices
    vertices.foreach_set("co", flat)
    lst = Vector3DList(length=arguments.size)
    vertices.foreach_get("co", lst.getMemoryView())  # the list now holds the same vertices

    rows = measure([("foreach_set co", "vertices", "Vector3DList",
                     lambda: vertices.foreach_set("co", lst.getMemoryView()),
                     lambda: vertices.foreach_set("co", flat))], arguments.repeat)
    vertices.foreach_set("co", numpy.zeros_like(flat))
    vertices.foreach_set("co", lst.getMemoryView())
    back = numpy.empty_like(flat)
    vertices.foreach_get("co", back)
    if not numpy.array_equal(back, flat):
        sys.exit("the mesh does not hold the list's vertices")
    report(rows, ("numpy",), arguments.size, arguments.repeat)
    bpy.data.meshes.remove(mesh)


main()
