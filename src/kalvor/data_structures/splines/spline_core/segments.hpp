// Segment lookups for the samplers' loops: findListSegment_LowLevel's rule with the index clamps
// of the evaluations after it, per parameter or for a block of parameters in [0, 1].
#pragma once
#include "kalvor/utils/lists/segment.hpp"
#include "kit/select.hpp"

#include <algorithm>

namespace kalvor::spline_core {

inline constexpr long kSampleBlock = 256;  // parameters per block

// The segment's two points and the factor inside it, the indices kept inside the n points.
struct SegmentAt {
    long i0, i1;
    float factor;

    static SegmentAt at(long n, int cyclic, float parameter) {
        long index[2];
        float factor;
        lists::findSegment(n, cyclic, parameter, index, &factor);
        return {std::clamp(index[0], 0L, n - 1), std::clamp(index[1], 0L, n - 1), factor};
    }

    // The same for a parameter in [0, 1] or NaN, every case computed and one kept, so that a loop
    // of them vectorises: x then lies in [0, n], where floorToLong is the plain conversion.
    template <bool Cyclic>
    static SegmentAt bounded(long n, float parameter) {
        const bool inside = parameter < 1.0f;
        const float x = static_cast<float>(Cyclic ? n : n - 1) * kv::select(inside, parameter, 0.0f);
        const long i = static_cast<long>(x);
        const long last = n - 1;
        const float factor = kv::select(inside, x - static_cast<float>(i), 1.0f);
        if constexpr (Cyclic)
            return {std::min(inside ? i : last, last), inside && i < last ? i + 1 : 0, factor};
        else
            return {std::min(inside ? i : n - 2, last), std::min(inside ? i + 1 : last, last), factor};
    }
};

// The segments of a block, handed to `each` one by one. Bounded parameters (every sample of a
// range but a single midpoint, and every uniform one) are located in a loop of their own first,
// which vectorises where the gathers after it do not.
template <class Each>
void forSegments(const float* t, long m, bool bounded, long n, int cyclic, Each each) {
    if (!bounded) {
        for (long j = 0; j < m; ++j) each(j, SegmentAt::at(n, cyclic, t[j]));
        return;
    }
    long i0[kSampleBlock], i1[kSampleBlock];
    float factor[kSampleBlock];
    auto locate = [&]<bool Cyclic>() {
        for (long j = 0; j < m; ++j) {
            const SegmentAt s = SegmentAt::bounded<Cyclic>(n, t[j]);
            i0[j] = s.i0;
            i1[j] = s.i1;
            factor[j] = s.factor;
        }
    };
    if (cyclic)
        locate.template operator()<true>();
    else
        locate.template operator()<false>();
    for (long j = 0; j < m; ++j) each(j, SegmentAt{i0[j], i1[j], factor[j]});
}

}  // namespace kalvor::spline_core
