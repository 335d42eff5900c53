// Contract of kalvor.nodes.matrix.displace_matrices: the node class DisplaceMatricesNode, which
// scales, rotates and moves every matrix of a Matrix4x4List into a new list, each amount weighted
// by a falloff evaluator's weight w for that matrix:
//
//   translation = t·w    rotation = r·w (its order kept)    scale = s·w + (1 − w)
//
// each component computed in double from the float and stored as a float. Lists shorter than the
// matrices leave the rest unmoved. It has no native exports.
#pragma once

namespace kalvor::displace_matrices {

inline constexpr char kModule[] = "kalvor.nodes.matrix.displace_matrices";

}  // namespace kalvor::displace_matrices
