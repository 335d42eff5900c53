// Native contract of kalvor.math.number: guarded scalar math on doubles. Every function is
// published under its name with the declaration of one of the three forms below; the constants
// PI_HALF and PI_QUARTER are published as "double".
//
//   Binary:  add, subtract, multiply, divide_Save, modulo_Save, floorDivision_Save, power_Save,
//            min, max, snap_Save, copySign, logarithm_Save
//   Unary:   abs, invert, reciprocal_Save, sqrt_Save, asin_Save, acos_Save
//   Ternary: clamp (x, minValue, maxValue)
//
// The _Save forms never fail: outside their domain they return a fixed fallback.
#pragma once
#include "kit/python.hpp"

namespace kalvor::number {

inline constexpr char kModule[] = "kalvor.math.number";

using Unary = double(double x);
using Binary = double(double x, double y);
using Ternary = double(double x, double minValue, double maxValue);

}  // namespace kalvor::number
