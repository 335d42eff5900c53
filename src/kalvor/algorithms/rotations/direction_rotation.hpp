// Native contract of kalvor.algorithms.rotations.direction_rotation: rotations to directions and
// directions to rotation matrices. Python functions only; nothing is published to other modules.
//
// Axis codes, as the module's public dict axixNumbers gives them for the names X, Y, Z, -X, -Y, -Z:
// 0 to 5; c and c + 3 are one line in opposite senses. A guide axis is 0, 1 or 2.
#pragma once
#include "kit/python.hpp"

namespace kalvor::direction_rotation {

inline constexpr char kModule[] = "kalvor.algorithms.rotations.direction_rotation";

inline constexpr int kAxisCount = 6;
inline constexpr int kGuideAxisCount = 3;

}  // namespace kalvor::direction_rotation
