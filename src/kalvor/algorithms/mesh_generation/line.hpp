// Native contract of kalvor.algorithms.mesh_generation.line: the points and edges of a straight line
// mesh. Python functions only; nothing is published to other modules.
#pragma once
#include "kit/python.hpp"

#include <cstdint>

namespace kalvor::line {

inline constexpr char kModule[] = "kalvor.algorithms.mesh_generation.line";

// Edges hold unsigned 32-bit vertex numbers: no line has more points than that.
inline constexpr std::int64_t kMaxPoints = std::int64_t{1} << 32;

}  // namespace kalvor::line
