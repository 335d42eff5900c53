// Native contract of kalvor.nodes.falloff.jitter_falloff: a leaf falloff giving each element a
// value-noise sample taken at a point set by its index, scaled and shifted.
#pragma once
#include "kalvor/data_structures/falloffs/falloff_core.hpp"

#include <cstdint>

namespace kalvor::jitter_falloff {

inline constexpr char kModule[] = "kalvor.nodes.falloff.jitter_falloff";

// Neighbouring indices are sampled this far apart, and seeds one apart this far apart.
inline constexpr std::int64_t kIndexSpacing = 134127;
inline constexpr double kSeedSpacing = 3413123.0;

struct JitterFalloffObject {
    falloff_core::BaseFalloffObject base;
    double evolution;  // the seed already folded in
    double offset;
    double amplitude;
    double persistance;
    int octaves;  // 0 to 100
};

// index × kIndexSpacing wrapping in 64 bits, as a sample position before the evolution.
constexpr std::int64_t samplePoint(std::int64_t index) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(index) *
                                     static_cast<std::uint64_t>(kIndexSpacing));
}

}  // namespace kalvor::jitter_falloff
