// Native contract of the outside module kalvor.algorithms.random: seeded values that are pure
// functions of their arguments, the same arguments always giving bit-equal results.
//
//   randomScalar           "double (int)"           in [-1, 1)
//   randomScalar_Positive  "double (int)"           in [0, 1)
//   uniformRandomScalar    "double (int, double, double)"  in the closed range of the two bounds,
//                          in either order (NaN when a bound is NaN)
//   uniformRandomInteger   "int (int, int, int)"    in [min, max], both included (either order)
//
// Every 32-bit seed is valid; distinct seeds give distinct values of randomScalar_Positive.
// For tests, startRecording() and stopRecording() in Python record the calls made through these
// native forms (not through the module's Python functions): name and arguments, in order.
#pragma once
#include "kit/python.hpp"

namespace kalvor::random {

inline constexpr char kModule[] = "kalvor.algorithms.random";

using RandomScalar = double(int seed);
using UniformRandomScalar = double(int seed, double minValue, double maxValue);
using UniformRandomInteger = int(int seed, int minValue, int maxValue);

}  // namespace kalvor::random
