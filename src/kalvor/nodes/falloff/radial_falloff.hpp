// Native contract of kalvor.nodes.falloff.radial_falloff: a leaf falloff by distance from a point,
// 1 up to minDistance, falling linearly to 0 at maxDistance.
#pragma once
#include "kalvor/data_structures/falloffs/falloff_core.hpp"
#include "kalvor/math/types.hpp"

namespace kalvor::radial_falloff {

inline constexpr char kModule[] = "kalvor.nodes.falloff.radial_falloff";

struct RadialFalloffObject {
    falloff_core::BaseFalloffObject base;
    Vector3 origin;
    double factor;  // 1 / (maxDistance - minDistance)
    double minDistance;
    double maxDistance;
};

}  // namespace kalvor::radial_falloff
