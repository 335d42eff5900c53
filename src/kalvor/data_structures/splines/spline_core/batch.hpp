// Sampling written out per spline kind: where a kind's table is asked to sample with its own point
// evaluation (plain, or uniform through the shared table lookup), one loop per block of parameters
// computes what the evaluation function computes for each, inline, in the widest instruction set
// the processor has. Any other evaluation function, table or spline goes through the per-sample
// loop. A sample where a NaN comes out is evaluated again by the function itself: two NaNs may have
// met, and which one passes on depends on how each was compiled (kit/select.hpp).
#pragma once
#include "kalvor/data_structures/splines/spline_core/parameters.hpp"
#include "kalvor/data_structures/splines/spline_core/segments.hpp"
#include "kalvor/data_structures/splines/spline_core/uniform_map.hpp"
#include "kit/dispatch.hpp"
#include "kit/select.hpp"

#include <algorithm>

namespace kalvor::spline_core {

inline bool hasNaN(const Vector3& v) { return kv::isNaN(v.x) | kv::isNaN(v.y) | kv::isNaN(v.z); }

inline kv::BitsOf<float> nonFiniteBits(const Vector3& v) {
    return kv::nonFiniteBits(v.x) | kv::nonFiniteBits(v.y) | kv::nonFiniteBits(v.z);
}

// Kind: built from the spline, reads its buffers once (no Python code runs during the loop);
// ready() is false where the kind's function must answer itself; kind(t, m, bounded, out) writes
// the points at m plain parameters (bounded: each in [0, 1] or NaN) and returns the OR of their
// nonFiniteBits.
template <class Kind>
struct SampleBlocks {
    SplineObject* self;
    SplineEvaluationFunction* evaluate;  // what the loop stands for: plain or uniform
    const Kind& kind;
    SampleParameters parameters;
    long amount;
    Vector3* output;
    bool uniform;
    const float* table;
    long tableLength;

    // uniformToPlain of each; bounded parameters through the vectorising lookup, the clamp to
    // [0, 1] kept by selection.
    void mapUniform(const float* given, long m, float* plain) const {
        if (!parameters.bounded() || tableLength < 2) {
            for (long j = 0; j < m; ++j) plain[j] = uniformToPlain(table, tableLength, given[j]);
            return;
        }
        forSegments(given, m, true, tableLength, 0, [&](long j, const SegmentAt& s) {
            const float f = s.factor;
            const float value = table[s.i0] * (1.0f - f) + f * table[s.i1];
            plain[j] = kv::select(value < 0.0f, 0.0f, kv::select(value > 1.0f, 1.0f, value));
        });
    }

    template <kv::VectorIsa I>
    void run() const {
        kv::OnIsa<I>::run([&] {
            float given[kSampleBlock], plain[kSampleBlock];
            for (long first = 0; first < amount; first += kSampleBlock) {
                const long m = std::min(kSampleBlock, amount - first);
                for (long j = 0; j < m; ++j) given[j] = parameters[first + j];
                const float* t = given;
                if (uniform) {
                    mapUniform(given, m, plain);
                    t = plain;
                }
                Vector3* out = output + first;
                if (kind(t, m, uniform || parameters.bounded(), out))
                    for (long j = 0; j < m; ++j)
                        if (hasNaN(out[j])) evaluate(self, given[j], out + j);
            }
        });
    }
};

// What sampleEvaluationFunction_LowLevel writes with `evaluate`, the kind's own point evaluation
// (uniform: through the spline's uniform table), in instruction set `isa`. False, with nothing
// written, where the kind's function must answer for itself.
template <class Kind>
bool sampleInBlocks(kv::VectorIsa isa, SplineObject* self, SplineEvaluationFunction* evaluate, bool uniform,
                    long amount, float start, float end, Vector3* output) {
    Kind kind(self);
    if (!kind.ready()) return false;
    if (amount <= 0) return true;
    FloatList* table = uniform ? self->uniformParameters : nullptr;
    const SampleBlocks<Kind> blocks{self,    evaluate, kind,
                                    SampleParameters(self, amount, start, end),
                                    amount,  output,   uniform,
                                    table == nullptr ? nullptr : table->data,
                                    table == nullptr ? 0 : table->length};
    switch (isa) {
    case kv::VectorIsa::avx512: blocks.template run<kv::VectorIsa::avx512>(); break;
    case kv::VectorIsa::avx2: blocks.template run<kv::VectorIsa::avx2>(); break;
    default: blocks.template run<kv::VectorIsa::baseline>(); break;
    }
    return true;
}

// A kind's sampling slot: its loops where the evaluation is its own, the per-sample loop for any
// other function, table or spline.
template <class Kind>
class BatchSampler {
public:
    using Sampler = void(SplineObject* self, SplineEvaluationFunction* evaluate, long amount, float start,
                         float end, Vector3* output);

    // Takes over the kind's sampling slot, once its table is filled. The uniform evaluation is
    // written out only while it is the shared one of `base` with the shared table lookup.
    static void install(SplineTable& table, const SplineTable& base) {
        own = &table;
        perSample = table.sampleEvaluationFunction_LowLevel;
        uniformShared = table.evaluateUniform_LowLevel == base.evaluateUniform_LowLevel &&
                        table.toUniformParameter_LowLevel == base.toUniformParameter_LowLevel;
        table.sampleEvaluationFunction_LowLevel = sample;
    }

    static void sample(SplineObject* self, SplineEvaluationFunction* evaluate, long amount, float start,
                       float end, Vector3* output) {
        const bool plain = evaluate == own->evaluate_LowLevel;
        const bool uniform = !plain && uniformShared && evaluate == own->evaluateUniform_LowLevel;
        if (self->table != own || !(plain || uniform) ||
            !sampleInBlocks<Kind>(kv::processorIsa(), self, evaluate, uniform, amount, start, end, output))
            perSample(self, evaluate, amount, start, end, output);
    }

private:
    static inline const SplineTable* own = nullptr;
    static inline Sampler* perSample = nullptr;
    static inline bool uniformShared = false;
};

}  // namespace kalvor::spline_core
