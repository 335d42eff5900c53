// Native contract of kalvor.nodes.falloff.uniform_falloff: a leaf falloff giving every element one
// strength.
#pragma once
#include "kalvor/data_structures/falloffs/falloff_core.hpp"

namespace kalvor::uniform_falloff {

inline constexpr char kModule[] = "kalvor.nodes.falloff.uniform_falloff";

struct UniformFalloffObject {
    falloff_core::BaseFalloffObject base;
    double value;
};

}  // namespace kalvor::uniform_falloff
