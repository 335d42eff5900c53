// Native contract of kalvor.nodes.number.random_scalar: the random scalar node, whose list form
// fills a DoubleList from one seed of the random source per element (random_node::elementSeed).
#pragma once

namespace kalvor::random_scalar {

inline constexpr char kModule[] = "kalvor.nodes.number.random_scalar";

// startSeed = (seed × kSeedFactor + nodeSeed × kNodeSeedFactor) mod random_node::kSeedModulus, floored.
inline constexpr long kSeedFactor = 234253;
inline constexpr long kNodeSeedFactor = 5326534;

}  // namespace kalvor::random_scalar
