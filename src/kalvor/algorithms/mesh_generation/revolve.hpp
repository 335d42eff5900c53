// Native contract of kalvor.algorithms.mesh_generation.revolve: the rings of a surface swept by a
// profile spline around an axis spline, ring after ring in the mesh grid layout (the ring is x, the
// point within it y), and the grid's edges and polygons from the sibling Python module `grid`.
// Python functions only; nothing is published to other modules.
#pragma once
#include "kit/python.hpp"

#include <cstdint>

namespace kalvor::revolve {

inline constexpr char kModule[] = "kalvor.algorithms.mesh_generation.revolve";

// Vertex counts are signed 32-bit, as the counts of the grid they index.
inline constexpr std::int64_t kMaxVertices = INT32_MAX;

}  // namespace kalvor::revolve
