// The parameters a spline is sampled at, in single precision, for every sampler: the per-sample
// loop and the kinds' written-out loops read them from here, so both evaluate at the same values.
#pragma once
#include "kalvor/data_structures/splines/spline_core.hpp"

namespace kalvor::spline_core {

// `amount` steps from start to end, each clamped to [0, 1]. A closed spline sampled over its whole
// range leaves out the end, which is its start again. One sample lies between start and end as
// given: native callers own their range.
class SampleParameters {
public:
    SampleParameters(const SplineObject* self, long amount, float start, float end) : start_(start) {
        if (amount == 1) {
            start_ = (start + end) * 0.5f;
            single_ = true;
            return;
        }
        bool wholeLoop = self->cyclic && start == 0.0f && end == 1.0f;
        step_ = (end - start) / static_cast<float>(wholeLoop ? amount : amount - 1);
    }

    // Each in [0, 1] or NaN: all but a single sample's.
    bool bounded() const { return !single_; }

    float operator[](long i) const {
        if (single_) return start_;
        float t = start_ + static_cast<float>(i) * step_;
        return t > 1.0f ? 1.0f : (t < 0.0f ? 0.0f : t);
    }

private:
    float start_, step_ = 0.0f;
    bool single_ = false;
};

}  // namespace kalvor::spline_core
