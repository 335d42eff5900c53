// Native contract of kalvor.math.orientation_forms: the rotation of a matrix's upper-left 3x3 block
// as an Euler3 of order 0. matrixToEuler is published in a Matrix3 and a Matrix4 form; both remove
// the block's scale first and never fail.
#pragma once
#include "kalvor/math/types.hpp"

namespace kalvor::orientation_forms {

inline constexpr char kModule[] = "kalvor.math.orientation_forms";

template <class Matrix>
using MatrixToEuler = void(Euler3* target, Matrix* m);

}  // namespace kalvor::orientation_forms
