// Native contract of kalvor.nodes.falloff.lag_falloff: a leaf falloff rising from 0 to 1 over
// `duration` frames, each index starting `delay` frames after the one before.
#pragma once
#include "kalvor/data_structures/falloffs/falloff_core.hpp"

namespace kalvor::lag_falloff {

inline constexpr char kModule[] = "kalvor.nodes.falloff.lag_falloff";

struct LagFalloffObject {
    falloff_core::BaseFalloffObject base;
    double frame;
    double duration;
    double delay;
};

}  // namespace kalvor::lag_falloff
