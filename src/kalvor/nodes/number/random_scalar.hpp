// Native contract of kalvor.nodes.number.random_scalar: the random scalar node, whose list form
// fills a DoubleList from one seed of the random source per element.
#pragma once
#include <cstdint>

namespace kalvor::random_scalar {

inline constexpr char kModule[] = "kalvor.nodes.number.random_scalar";

// startSeed = (seed × kSeedFactor + nodeSeed × kNodeSeedFactor) mod kSeedModulus, floored.
inline constexpr long kSeedFactor = 234253;
inline constexpr long kNodeSeedFactor = 5326534;
inline constexpr long kSeedModulus = 2147483647;
inline constexpr long kMaxCount = 2147483647;  // 2^31 − 1 elements at most

// Element i's seed: startSeed + i wrapping in 32 bits, so past 2^31 − 1 the seeds go on at −2^31.
constexpr int elementSeed(int startSeed, int index) {
    return static_cast<int>(static_cast<std::uint32_t>(startSeed) + static_cast<std::uint32_t>(index));
}

}  // namespace kalvor::random_scalar
