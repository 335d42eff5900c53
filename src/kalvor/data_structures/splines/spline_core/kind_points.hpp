// The point evaluations of LinearSpline and CubicSpline as loops over many parameters, for
// BatchSampler (batch.hpp): the same single-precision chain as each kind's evaluate_LowLevel, its
// segment lookup and index clamps included (segments.hpp).
#pragma once
#include "kalvor/data_structures/splines/cubic_spline.hpp"
#include "kalvor/data_structures/splines/linear_spline.hpp"
#include "kalvor/data_structures/splines/spline_core/batch.hpp"
#include "kalvor/data_structures/splines/spline_core/segments.hpp"

#include <algorithm>

namespace kalvor::spline_core {

// The vector module's mixVec3 rule: a·(1 − factor) + b·factor per component.
class LinearPoints {
public:
    explicit LinearPoints(SplineObject* spline) {
        auto* self = reinterpret_cast<linear_spline::LinearSplineObject*>(spline);
        data_ = self->points->data;
        n_ = self->points->length;
        cyclic_ = spline->cyclic;
    }

    bool ready() const { return n_ >= 2; }

    kv::BitsOf<float> operator()(const float* t, long m, bool bounded, Vector3* out) const {
        kv::BitsOf<float> met = 0;
        forSegments(t, m, bounded, n_, cyclic_, [&](long j, const SegmentAt& s) {
            const Vector3 &a = data_[s.i0], &b = data_[s.i1];
            const float f = s.factor, g = 1.0f - f;
            const Vector3 r{a.x * g + b.x * f, a.y * g + b.y * f, a.z * g + b.z * f};
            out[j] = r;
            met |= nonFiniteBits(r);
        });
        return met;
    }

private:
    const Vector3* data_;
    long n_;
    int cyclic_;
};

// Bernstein weights with the middle two formed in double and narrowed, each component summed in
// the order P0, P1, P2, P3.
class CubicPoints {
public:
    explicit CubicPoints(SplineObject* spline) {
        auto* self = reinterpret_cast<cubic_spline::CubicSplineObject*>(spline);
        n_ = self->points->length;
        ready_ = n_ > 1 && self->leftHandles->length == n_ && self->rightHandles->length == n_;
        points_ = self->points->data;
        left_ = self->leftHandles->data;
        right_ = self->rightHandles->data;
        cyclic_ = spline->cyclic;
    }

    bool ready() const { return ready_; }

    kv::BitsOf<float> operator()(const float* t, long m, bool bounded, Vector3* out) const {
        kv::BitsOf<float> met = 0;
        forSegments(t, m, bounded, n_, cyclic_, [&](long j, const SegmentAt& s) {
            const Vector3 &p0 = points_[s.i0], &p1 = right_[s.i0], &p2 = left_[s.i1], &p3 = points_[s.i1];
            const float u = s.factor, u2 = u * u, u3 = u2 * u;
            const float mu1 = 1.0f - u, mu2 = mu1 * mu1, mu3 = mu2 * mu1;
            const auto w1 = static_cast<float>(3.0 * mu2 * u);
            const auto w2 = static_cast<float>(3.0 * mu1 * u2);
            const Vector3 r{p0.x * mu3 + p1.x * w1 + p2.x * w2 + p3.x * u3,
                            p0.y * mu3 + p1.y * w1 + p2.y * w2 + p3.y * u3,
                            p0.z * mu3 + p1.z * w1 + p2.z * w2 + p3.z * u3};
            out[j] = r;
            met |= nonFiniteBits(r);
        });
        return met;
    }

private:
    const Vector3 *points_, *left_, *right_;
    long n_;
    int cyclic_;
    bool ready_;
};

}  // namespace kalvor::spline_core
