// Native contract of kalvor.nodes.matrix.shift_matrix: the shift matrix node, a translation to a
// pure translation matrix, or a vector list to a matrix list. Other modules bind nothing of it; the
// header holds the module's name.
#pragma once

namespace kalvor::shift_matrix {

inline constexpr char kModule[] = "kalvor.nodes.matrix.shift_matrix";

}  // namespace kalvor::shift_matrix
