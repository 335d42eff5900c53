// mixVec3Arrays's loop: the vector module's mixVec3 rule, a·(1 − factor) + b·factor per component,
// written out over the components so the compiler can vectorise it, in every instruction set of
// kit/dispatch.hpp. Where a NaN comes out, two may have met (kit/select.hpp): the vector is then
// left to mixVec3 itself. A target that overlaps a source is mixed by mixVec3 vector after vector,
// as the sources must still be there when a vector is mixed again.
#pragma once
#include "kalvor/math/vector.hpp"
#include "kit/dispatch.hpp"
#include "kit/python.hpp"
#include "kit/select.hpp"

#include <algorithm>
#include <array>

namespace kalvor::list_math {

inline constexpr long kMixBlock = 256;  // vectors per block

inline kv::BitsOf<float> mixBlock(float* __restrict target, const float* __restrict a,
                                  const float* __restrict b, long m, float factor) {
    const float rest = 1.0f - factor;
    kv::BitsOf<float> met = 0;
    for (long j = 0; j < m; ++j) {
        float mixed = a[j] * rest + b[j] * factor;
        target[j] = mixed;
        met |= kv::nonFiniteBits(mixed);
    }
    return met;
}

template <kv::VectorIsa I>
void mixArrays(Vector3* target, Vector3* a, Vector3* b, long length, float factor, vector::MixFunction* mix) {
    kv::OnIsa<I>::run([=] {
        for (long first = 0; first < length; first += kMixBlock) {
            const long count = std::min(kMixBlock, length - first);
            if (mixBlock(reinterpret_cast<float*>(target + first), reinterpret_cast<const float*>(a + first),
                         reinterpret_cast<const float*>(b + first), 3 * count, factor))
                for (long i = first; i < first + count; ++i) {
                    const Vector3& t = target[i];
                    if (kv::isNaN(t.x) | kv::isNaN(t.y) | kv::isNaN(t.z))
                        mix(target + i, a + i, b + i, factor);
                }
        }
    });
}

using MixLoop = void(Vector3* target, Vector3* a, Vector3* b, long length, float factor,
                     vector::MixFunction* mix);

inline constexpr std::array<MixLoop*, 3> mixLoops{
    mixArrays<kv::VectorIsa::baseline>, mixArrays<kv::VectorIsa::avx2>, mixArrays<kv::VectorIsa::avx512>};

inline bool overlap(const Vector3* x, const Vector3* y, long length) {
    return x < y + length && y < x + length;
}

// The loop of instruction set `isa`, or mixVec3 per vector for a target that overlaps a source.
inline void mixArrays(kv::VectorIsa isa, Vector3* target, Vector3* a, Vector3* b, long length, float factor,
                          vector::MixFunction* mix) {
    if (length <= 0) return;
    if (overlap(target, a, length) || overlap(target, b, length)) {
        for (long i = 0; i < length; ++i) mix(target + i, a + i, b + i, factor);
        return;
    }
    mixLoops[static_cast<std::size_t>(isa)](target, a, b, length, factor, mix);
}

}  // namespace kalvor::list_math
