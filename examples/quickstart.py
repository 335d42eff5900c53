"""A typical request, end to end: typed lists built from Python values, their native storage and
views, the segment lookup that curves and splines use, and one node run as the tree's program
runs it, its falloff then weighting each point."""

import numpy

import kalvor.build_probe  # noqa: F401  (importable exactly when the native build is present)
from kalvor.data_structures.falloffs.evaluation import FalloffEvaluator
from kalvor.data_structures.list_stubs.rawlist_stub import RawListStub
from kalvor.data_structures.lists.core_lists import FloatList, Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.falloff.uniform_falloff import UniformFalloffNode
from kalvor.utils.lists import findListSegment

print("native build present")

heights = FloatList.fromValues([0.1, 2, 3.5])
heights.append(4)
heights += [5, 6]
print("heights:", heights, "->", heights.status())
print("every other, reversed:", heights[::-2])

points = Vector3DList.fromValues([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
print("points:", len(points), "vectors; first", tuple(points[0]))
print("their coordinates as NumPy sees them:",
      numpy.frombuffer(points.getMemoryView(), dtype=numpy.float32).reshape(-1, 3).tolist())

offsets = RawListStub(FloatList, 2.5, 0)
print("a single value seen as a list:", offsets[0], offsets[99])

for amount, cyclic, parameter in [(5, False, 0.6), (4, True, 0.9)]:
    indices, factor = findListSegment(amount, cyclic, parameter)
    kind = "closed" if cyclic else "open"
    print(f"{amount} points, {kind}, parameter {parameter}: segment {indices}, factor {factor!r}")

node = UniformFalloffNode()
print(f"{node.bl_label} node: inputs {[s.name for s in node.inputs]}, outputs {[s.name for s in node.outputs]}")
falloff = runNode(node, {"strength": 0.4})["falloff"]
weights = FalloffEvaluator.create(falloff, "Location").evaluateList(points)
print("its falloff weights the points:", weights)
