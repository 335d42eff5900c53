// Native contract of kalvor.algorithms.value_noise: one-dimensional octave value noise, published
// as "valueNoise1D" with the declaration "double (double, double, int)".
#pragma once
#include "kit/python.hpp"

namespace kalvor::value_noise {

inline constexpr char kModule[] = "kalvor.algorithms.value_noise";

// The sum over octaves i < octaves of persistance^i times the noise at 2^i·x; 0 when octaves < 1.
// Never fails, allocates nothing and calls no Python code; a NaN or infinite x gives NaN.
using ValueNoise1D = double(double x, double persistance, int octaves);

// Octaves past this many add nothing a double can show, and would only cost time.
inline constexpr int kMaxOctaves = 100;

}  // namespace kalvor::value_noise
