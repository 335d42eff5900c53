// Native contract of kalvor.nodes.falloff.eased_falloff: a compound falloff passing its child's
// strength, clamped to [0, 1] by the evaluator, through an interpolation curve.
#pragma once
#include "kalvor/data_structures/falloffs/falloff_core.hpp"

namespace kalvor::eased_falloff {

inline constexpr char kModule[] = "kalvor.nodes.falloff.eased_falloff";

struct EasedFalloffObject {
    falloff_core::CompoundFalloffObject base;
    PyObject* falloff;        // the child, a Falloff
    PyObject* interpolation;  // an InterpolationCore, shared
};

}  // namespace kalvor::eased_falloff
