// Contract of kalvor.nodes.vector.displace_vectors: the node class DisplaceVectorsNode, which moves
// the vectors of a Vector3DList in place by an offset weighted per element by a falloff
// evaluator's influence. It has no native exports.
//
//   vector.c = float(double(offset.c) * influence + double(vector.c))   for c = x, y, z
//
// The influence of element i is computed from its position before it moves.
#pragma once

namespace kalvor::displace_vectors {

inline constexpr char kModule[] = "kalvor.nodes.vector.displace_vectors";

}  // namespace kalvor::displace_vectors
