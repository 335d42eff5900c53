"""A typical request, end to end: a float ops node set to "Add" with two float lists, its lines run
as the tree's program runs them; then typed lists built from Python values, their native storage
and views, the segment lookup that curves and splines use, and a falloff node whose falloff weights
each point."""

import numpy

import kalvor.build_probe  # noqa: F401  (importable exactly when the native build is present)
from kalvor.data_structures.falloffs.evaluation import FalloffEvaluator
from kalvor.data_structures.list_stubs.rawlist_stub import RawListStub
from kalvor.data_structures.lists.core_lists import DoubleList, FloatList, Vector3DList
from kalvor.execution import runNode
from kalvor.nodes.falloff.uniform_falloff import UniformFalloffNode
from kalvor.nodes.number.float_ops import FloatOpsNode
from kalvor.utils.lists import findListSegment

print("native build present")

adder = FloatOpsNode()
adder.operation = "Add"
lists = {"a": "Float List", "b": "Float List"}
a, b = DoubleList.fromValues([1, 2.5, -4]), DoubleList.fromValues([10, 20, 30])
result = runNode(adder, {"a": a, "b": b}, linked=lists)["result"]
print(f"{adder.bl_label} set to {adder.operation!r}, lines:")
for line in adder.getExecutionCode():
    print("   ", line)
print("a + b =", result)
result = runNode(adder, {"a": a, "b": DoubleList.fromValues([1, 2])}, linked=lists)["result"]
print(f"lengths 3 and 2: errorMessage {adder.errorMessage!r}, result {result}")
adder.useListA = adder.useListB = False
print("single values:", list(adder.getExecutionCode()), "->", runNode(adder, {"a": 2.0, "b": 3.0})["result"])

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
