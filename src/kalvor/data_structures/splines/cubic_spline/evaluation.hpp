// The native evaluations: segment lookup, points and tangents of one cubic segment in the mixed
// precision native callers reproduce, and the segment count.
#pragma once
#include "kalvor/data_structures/splines/cubic_spline/state.hpp"

#include <algorithm>
#include <cstdint>

namespace kalvor::cubic_spline {

// What segment lookups hand out when there is no segment; rewritten each time, so a caller that
// wrote through a pointer cannot change the next answer.
inline Vector3 noSegmentPoint{0.0f, 0.0f, 0.0f};

// The indices are kept inside the lists: rounding of a huge count or a negative parameter from a
// native caller must not leave them.
inline void getSegmentData(CubicSplineObject* self, float parameter, float* t, Vector3** points) {
    if (!hasSegments(self)) {
        noSegmentPoint = {0.0f, 0.0f, 0.0f};
        *t = 0.0f;
        std::fill_n(points, 4, &noSegmentPoint);
        return;
    }
    long n = self->points->length, index[2];
    bound.findListSegment_LowLevel(n, self->base.cyclic, parameter, index, t);
    long i0 = std::clamp(index[0], 0L, n - 1), i1 = std::clamp(index[1], 0L, n - 1);
    points[0] = self->points->data + i0;
    points[1] = self->rightHandles->data + i0;
    points[2] = self->leftHandles->data + i1;
    points[3] = self->points->data + i1;
}

// Each component is p0·w0 + p1·w1 + p2·w2 + p3·w3, summed in this order in single precision.
inline void weighted(Vector3* const* p, float w0, float w1, float w2, float w3, Vector3* result) {
    *result = {p[0]->x * w0 + p[1]->x * w1 + p[2]->x * w2 + p[3]->x * w3,
               p[0]->y * w0 + p[1]->y * w1 + p[2]->y * w2 + p[3]->y * w3,
               p[0]->z * w0 + p[1]->z * w1 + p[2]->z * w2 + p[3]->z * w3};
}

// The middle weights are formed in double from single-precision factors, then narrowed: at t = 1
// the point is exactly P3.
inline void evaluate_LowLevel(SplineObject* spline, float parameter, Vector3* result) {
    CubicSplineObject* self = asCubic(spline);
    float t;
    Vector3* p[4];
    self->table()->getSegmentData(self, parameter, &t, p);
    float t2 = t * t, t3 = t2 * t;
    float mt1 = 1.0f - t, mt2 = mt1 * mt1, mt3 = mt2 * mt1;
    auto coeff1 = static_cast<float>(3.0 * mt2 * t);
    auto coeff2 = static_cast<float>(3.0 * mt1 * t2);
    weighted(p, mt3, coeff1, coeff2, t3, result);
}

// The derivative with respect to the segment's own parameter: not normalised, not scaled by the
// segment count.
inline void evaluateTangent_LowLevel(SplineObject* spline, float parameter, Vector3* result) {
    CubicSplineObject* self = asCubic(spline);
    float t;
    Vector3* p[4];
    self->table()->getSegmentData(self, parameter, &t, p);
    float t2 = t * t;
    auto coeff0 = static_cast<float>(6.0 * t - 3.0 - 3.0 * t2);
    auto coeff1 = static_cast<float>(3.0 - 12.0 * t + 9.0 * t2);
    auto coeff2 = static_cast<float>(6.0 * t - 9.0 * t2);
    float coeff3 = 3.0f * t2;
    weighted(p, coeff0, coeff1, coeff2, coeff3, result);
}

// Wraps like the 32-bit count it is.
inline int getSegmentAmount(CubicSplineObject* self) {
    auto n = static_cast<std::uint32_t>(self->points->length);
    return static_cast<int>(n - 1u + static_cast<std::uint32_t>(self->base.cyclic != 0));
}

}  // namespace kalvor::cubic_spline
