// The native evaluations: segment lookup, points and tangents on one segment, and the segment
// count.
#pragma once
#include "kalvor/data_structures/splines/linear_spline/state.hpp"

#include <algorithm>
#include <cstdint>

namespace kalvor::linear_spline {

// The segment at `parameter`, or false below two points. The indices are kept inside the points:
// rounding of a huge count or a negative parameter from a native caller must not leave the list.
inline bool segmentAt(LinearSplineObject* self, float parameter, long* index, float& factor) {
    long n = self->points->length;
    if (n < 2) return false;
    bound.findListSegment_LowLevel(n, self->base.cyclic, parameter, index, &factor);
    index[0] = std::clamp(index[0], 0L, n - 1);
    index[1] = std::clamp(index[1], 0L, n - 1);
    return true;
}

// Hands the segment's two points and factor to `write`; zero below two points.
template <class Write>
void atSegment(SplineObject* spline, float parameter, Vector3* result, Write write) {
    LinearSplineObject* self = asLinear(spline);
    long index[2];
    float factor;
    if (!segmentAt(self, parameter, index, factor)) {
        *result = {0.0f, 0.0f, 0.0f};
        return;
    }
    Vector3* data = self->points->data;
    write(data + index[0], data + index[1], factor);
}

inline void evaluate_LowLevel(SplineObject* spline, float parameter, Vector3* result) {
    atSegment(spline, parameter, result,
              [result](Vector3* a, Vector3* b, float factor) { bound.mixVec3(result, a, b, factor); });
}

// The segment's whole direction: not normalised, not scaled by the segment count.
inline void evaluateTangent_LowLevel(SplineObject* spline, float parameter, Vector3* result) {
    atSegment(spline, parameter, result,
              [result](Vector3* a, Vector3* b, float) { bound.subVec3(result, b, a); });
}

// Wraps like the 32-bit count it is.
inline int getSegmentAmount(LinearSplineObject* self) {
    auto n = static_cast<std::uint32_t>(self->points->length);
    return static_cast<int>(n - 1u + static_cast<std::uint32_t>(self->base.cyclic != 0));
}

}  // namespace kalvor::linear_spline
