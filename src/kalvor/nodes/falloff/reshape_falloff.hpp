// Native contract of kalvor.nodes.falloff.reshape_falloff: a compound falloff mapping its child's
// strength linearly, 0 to outputMin and 1 to outputMax.
#pragma once
#include "kalvor/data_structures/falloffs/falloff_core.hpp"

namespace kalvor::reshape_falloff {

inline constexpr char kModule[] = "kalvor.nodes.falloff.reshape_falloff";

struct ReshapeFalloffObject {
    falloff_core::CompoundFalloffObject base;
    PyObject* falloff;  // the child, a Falloff
    double outputMin;
    double outputMax;
    double factor;  // outputMax - outputMin
};

}  // namespace kalvor::reshape_falloff
