// Contract of kalvor.nodes.vector.random_triple: the node class RandomTripleNode, whose list form
// fills a Vector3DList natively with seeded values and whose single form is one generated line. It
// has no native exports.
//
// Component k of the list (k = 3i + c for vector i, component c) is
//   float(uniformRandomScalar(startSeed + k, -scale, scale)),
// the seed wrapped to 32 bits, with
//   startSeed = (seed * kSeedFactor + nodeSeed * kNodeSeedFactor) mod 2147483647   (floor modulo).
#pragma once

namespace kalvor::random_triple {

inline constexpr char kModule[] = "kalvor.nodes.vector.random_triple";

inline constexpr long kSeedFactor = 763645;
inline constexpr long kNodeSeedFactor = 2345423;

}  // namespace kalvor::random_triple
