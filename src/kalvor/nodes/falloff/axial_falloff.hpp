// Native contract of kalvor.nodes.falloff.axial_falloff: leaf falloffs by the signed distance of an
// element from a plane, fading out on one side of it (UniAxialFalloff) or on both (BiAxialFalloff).
#pragma once
#include "kalvor/data_structures/falloffs/falloff_core.hpp"
#include "kalvor/math/types.hpp"

namespace kalvor::axial_falloff {

inline constexpr char kModule[] = "kalvor.nodes.falloff.axial_falloff";

struct AxialFalloffObject {
    falloff_core::BaseFalloffObject base;
    double size;        // the fade distance, above 0 once constructed
    Vector3 position;   // a point of the plane
    Vector3 direction;  // the plane's normal, of length 1 (or 0 for a zero direction)
};

}  // namespace kalvor::axial_falloff
