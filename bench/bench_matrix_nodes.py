"""The matrix nodes: DisplaceMatricesNode.execute on 10^5 matrices with list offsets and a uniform
falloff (the new node's modes, then every mode "LOCAL"), against the same arithmetic in NumPy
float32 on (n, 4, 4) stacks with the weights precomputed; MatrixCombineNode.execute on 10^6
matrices against a NumPy float32 product loop and a pairwise product of whole stacks."""

import numpy

from kalvor.data_structures.lists.core_lists import EulerList, Matrix4x4List, Vector3DList
from kalvor.nodes.falloff.uniform_falloff import UniformFalloff
from kalvor.nodes.matrix.displace_matrices import DisplaceMatricesNode
from kalvor.nodes.matrix.merge_matrices import MatrixCombineNode
from ratios import best, options

f32 = numpy.float32


def typedList(cls, array):
    lst = cls(length=len(array))
    numpy.frombuffer(lst.getMemoryView(), dtype=f32)[:] = array.ravel()
    return lst


def eulerList(angles):
    """Order-XYZ rotations (the class offers no memory view)."""
    return EulerList.fromValues([tuple(row) for row in angles.tolist()])


def rotationsXYZ(angles):
    """Rz·Ry·Rx of every row of angles, as an (n, 3, 3) float32 stack."""
    c, s = numpy.cos(angles).astype(f32), numpy.sin(angles).astype(f32)
    one, zero = numpy.ones(len(angles), f32), numpy.zeros(len(angles), f32)
    rx = numpy.stack([one, zero, zero, zero, c[:, 0], -s[:, 0], zero, s[:, 0], c[:, 0]], 1).reshape(-1, 3, 3)
    ry = numpy.stack([c[:, 1], zero, s[:, 1], zero, one, zero, -s[:, 1], zero, c[:, 1]], 1).reshape(-1, 3, 3)
    rz = numpy.stack([c[:, 2], -s[:, 2], zero, s[:, 2], c[:, 2], zero, zero, zero, one], 1).reshape(-1, 3, 3)
    return numpy.matmul(rz, numpy.matmul(ry, rx))


def numpyDisplace(source, translations, angles, scales, weights, local):
    """Scale, rotate and move every matrix: the new node's modes, or every mode "LOCAL"."""
    w = weights[:, None]
    t = (translations * w).astype(f32)
    r = rotationsXYZ((angles * w).astype(f32))
    s = (scales * w + (1 - w)).astype(f32)
    axes = source[:, :3, :3]
    scaled = axes * s[:, None, :]  # M·S
    out = numpy.empty_like(source)
    out[:, :3, :3] = numpy.matmul(scaled, r) if local else numpy.matmul(r, scaled)
    offset = numpy.matmul(axes, t[:, :, None])[:, :, 0] if local else t
    out[:, :3, 3] = source[:, :3, 3] + offset
    out[:, 3] = source[:, 3]
    return out


def productLoop(stack):
    result = stack[-1]
    for m in stack[-2::-1]:
        result = result @ m
    return result


def pairwiseProduct(stack):
    """M(n−1)·…·M0 by whole-stack products of neighbours, log2(n) rounds."""
    while len(stack) > 1:
        odd = stack[-1:] if len(stack) % 2 else stack[:0]
        stack = numpy.concatenate([numpy.matmul(stack[1::2], stack[0:len(stack) - len(odd):2]), odd])
    return stack[0]


def main():
    arguments = options(__doc__, repeat=5, size=10**5)
    n, repeat = arguments.size, arguments.repeat
    rng = numpy.random.default_rng(11)

    source = numpy.zeros((n, 4, 4), f32)
    source[:, :3, :] = rng.uniform(-2, 2, (n, 3, 4))
    source[:, 3, 3] = 1
    translations = rng.uniform(-1, 1, (n, 3)).astype(f32)
    angles = rng.uniform(-1, 1, (n, 3)).astype(f32)
    scales = rng.uniform(0.5, 2, (n, 3)).astype(f32)
    weights = numpy.full(n, 0.5)
    inMatrices = typedList(Matrix4x4List, source)
    translationList, scaleList = typedList(Vector3DList, translations), typedList(Vector3DList, scales)
    rotationList = eulerList(angles)
    falloff = UniformFalloff(0.5)

    default = DisplaceMatricesNode()
    allLocal = DisplaceMatricesNode()
    allLocal.translationMode = allLocal.rotationMode = allLocal.scaleMode = "LOCAL"
    for node, local in ((default, False), (allLocal, True)):
        got = numpy.frombuffer(node.execute(inMatrices, falloff, translationList, rotationList,
                                            scaleList).getMemoryView(), f32).reshape(n, 4, 4)
        want = numpyDisplace(source, translations, angles, scales, weights, local)
        assert numpy.allclose(got, want, rtol=1e-4, atol=1e-4), "the peer computes something else"

    merged = 10 * n
    turns = rotationsXYZ(rng.uniform(-0.01, 0.01, (merged, 3)).astype(f32))
    stack = numpy.zeros((merged, 4, 4), f32)
    stack[:, :3, :3] = turns
    stack[:, :3, 3] = rng.uniform(-1e-3, 1e-3, (merged, 3))
    stack[:, 3, 3] = 1
    matrixList = typedList(Matrix4x4List, stack)
    combine = MatrixCombineNode()

    rows = [
        (f"displace, new node's modes ({n})",
         best(lambda: default.execute(inMatrices, falloff, translationList, rotationList, scaleList), repeat),
         [("numpy matmul", best(lambda: numpyDisplace(source, translations, angles, scales, weights, False),
                                repeat))]),
        (f"displace, every mode LOCAL ({n})",
         best(lambda: allLocal.execute(inMatrices, falloff, translationList, rotationList, scaleList), repeat),
         [("numpy matmul", best(lambda: numpyDisplace(source, translations, angles, scales, weights, True),
                                repeat))]),
        (f"merge ({merged})", best(lambda: combine.execute(matrixList), repeat),
         [("numpy product loop", best(lambda: productLoop(stack), max(1, repeat // 5))),
          ("numpy pairwise stacks", best(lambda: pairwiseProduct(stack), repeat))]),
    ]
    print(f"best of {repeat}; ratio = peer time / node time (above 1: the node is faster)")
    for name, ours, peers in rows:
        cells = "  ".join(f"{peer} {theirs / ours:7.2f}" for peer, theirs in peers)
        print(f"{name:36} {ours * 1000:8.2f} ms  {cells}")


if __name__ == "__main__":
    main()
