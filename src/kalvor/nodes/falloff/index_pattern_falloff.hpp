// Native contract of kalvor.nodes.falloff.index_pattern_falloff: a leaf falloff giving the elements
// whose index is a multiple of a step one strength and all others another.
#pragma once
#include <cstdint>

#include "kalvor/data_structures/falloffs/falloff_core.hpp"

namespace kalvor::index_pattern_falloff {

inline constexpr char kModule[] = "kalvor.nodes.falloff.index_pattern_falloff";

struct IndexPatternFalloffObject {
    falloff_core::BaseFalloffObject base;
    std::int64_t step;  // at least 1
    double minValue;    // off the pattern
    double maxValue;    // at the multiples of step
};

}  // namespace kalvor::index_pattern_falloff
