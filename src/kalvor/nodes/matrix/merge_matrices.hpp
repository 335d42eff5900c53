// Contract of kalvor.nodes.matrix.merge_matrices: the node class MatrixCombineNode, which
// multiplies the matrices of a Matrix4x4List into one host matrix, M(n−1)·…·M1·M0, so that the
// first matrix of the list acts first on a point; an empty list gives the identity. It has no
// native exports.
#pragma once

namespace kalvor::merge_matrices {

inline constexpr char kModule[] = "kalvor.nodes.matrix.merge_matrices";

}  // namespace kalvor::merge_matrices
