// Native contract of kalvor.nodes.falloff.seeded_falloff: a leaf falloff giving each element a
// random strength between two bounds, fixed by the seed and the element's index.
#pragma once
#include "kalvor/data_structures/falloffs/falloff_core.hpp"

#include <cstdint>

namespace kalvor::seeded_falloff {

inline constexpr char kModule[] = "kalvor.nodes.falloff.seeded_falloff";

// Seeds of the random source run from 0 to kSeedModulus − 1.
inline constexpr std::int64_t kSeedModulus = 2147483647;
inline constexpr std::uint32_t kSeedFactor = 534523;

struct SeededFalloffObject {
    falloff_core::BaseFalloffObject base;
    int seed;  // mixed, 0 to kSeedModulus − 1
    double minValue;
    double maxValue;
};

// The remainder with the divisor's sign, so never negative.
constexpr std::int64_t flooredSeed(std::int64_t value) {
    std::int64_t remainder = value % kSeedModulus;
    return remainder < 0 ? remainder + kSeedModulus : remainder;
}

// The constructor's seed × kSeedFactor wrapped to 32 bits (two's complement), then reduced.
constexpr int mixSeed(int seed) {
    auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(seed) * kSeedFactor);
    return static_cast<int>(flooredSeed(wrapped));
}

// The random source's seed for an element: the mixed seed plus the index, reduced.
constexpr int elementSeed(int mixedSeed, std::int64_t index) {
    auto sum = static_cast<std::int64_t>(static_cast<std::uint64_t>(mixedSeed) +
                                         static_cast<std::uint64_t>(index));
    return static_cast<int>(flooredSeed(sum));
}

}  // namespace kalvor::seeded_falloff
