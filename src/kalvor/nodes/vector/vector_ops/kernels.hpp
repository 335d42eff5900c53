// Loops for the operations of the vector module written out, so the compiler can vectorise them: a
// call through the stored pointer per vector costs several times NumPy's loop. Each rule computes
// what the vector module's function of that name computes (its contract: single-precision IEEE
// operations, the host's forms summing products in double precision; no contraction), is compiled
// for every instruction set of kit/dispatch.hpp, and runs only when the stored function is the one
// bound from the vector module under that name.
#pragma once
#include "kalvor/math/vector.hpp"
#include "kit/dispatch.hpp"
#include "kit/python.hpp"
#include "kit/select.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>

namespace kalvor::vector_ops {

namespace rules {

using kv::NaNs;
using kv::select;

// Rules of one component, applied to the three of each vector alike. Where two NaNs can meet
// (kit/select.hpp), the vector module's function computes the vector.
struct Add {
    static constexpr NaNs nans = NaNs::meet;
    static float apply(float a, float b) { return a + b; }
};
struct Subtract {
    static constexpr NaNs nans = NaNs::pass;
    static float apply(float a, float b) { return a - b; }
};
struct Multiply {
    static constexpr NaNs nans = NaNs::meet;
    static float apply(float a, float b) { return a * b; }
};
struct Divide {
    static constexpr NaNs nans = NaNs::pass;
    static float apply(float a, float b) { return select(b == 0.0f, 0.0f, a / b); }
};
// The nearest whole multiple, an exact half to the even one; a where the step is 0.
struct Snap {
    static constexpr NaNs nans = NaNs::meet;
    static float apply(float a, float step) {
        return select(step == 0.0f, a, std::nearbyint(a / step) * step);
    }
};
struct Scale {
    static constexpr NaNs nans = NaNs::meet;
    static float apply(float a, float factor) { return a * factor; }
};
struct Absolute {
    static float apply(float a) { return std::fabs(a); }
};

// The host's forms: products of single precision summed in double precision; a vector this short
// has no direction.
inline constexpr double kTinySquaredLength = 1e-35;

inline double wideDot(const Vector3& a, const Vector3& b) {
    return double{a.x * b.x} + double{a.y * b.y} + double{a.z * b.z};
}

inline Vector3 scaled(const Vector3& v, float f) { return {v.x * f, v.y * f, v.z * f}; }

inline Vector3 hostNormalized(const Vector3& v) {
    double squared = wideDot(v, v);
    if (squared <= kTinySquaredLength) return {0.0f, 0.0f, 0.0f};
    return scaled(v, static_cast<float>(1.0 / static_cast<float>(std::sqrt(squared))));
}

// Rules of whole vectors: a vector with a NaN among its operands is the function's to compute, as
// NaNs meet all over them. Without one, every NaN that arises is the processor's one default NaN.
struct Project {
    static Vector3 apply(const Vector3& a, const Vector3& b) {
        double squared = wideDot(b, b);
        float factor = squared == 0.0 ? std::numeric_limits<float>::quiet_NaN()
                                      : static_cast<float>(wideDot(a, b) / squared);
        return scaled(b, factor);
    }
};
struct Reflect {
    static Vector3 apply(const Vector3& a, const Vector3& b) {
        Vector3 n = hostNormalized(b);
        auto twice = static_cast<float>(2.0 * wideDot(a, n));
        return {a.x - n.x * twice, a.y - n.y * twice, a.z - n.z * twice};
    }
};
struct NormalizeLength {
    static Vector3 apply(const Vector3& a, float length) { return scaled(hostNormalized(a), length); }
};

}  // namespace rules

// ---- operands: a list of vectors or of numbers, or one of either for every element

inline constexpr Py_ssize_t kBlock = 64;  // vectors per block of a component loop
inline constexpr int kBlockFloats = 3 * kBlock;

inline const float* components(const Vector3* v) { return reinterpret_cast<const float*>(v); }

struct VectorList {
    const Vector3* data;
    Vector3 at(Py_ssize_t i) const { return data[i]; }
    const float* block(Py_ssize_t first, Py_ssize_t) { return components(data + first); }
};

struct OneVector {
    Vector3 value;
    float pattern[kBlockFloats];
    explicit OneVector(const Vector3& v) : value(v) {
        for (int j = 0; j < kBlockFloats; j += 3) {
            pattern[j] = v.x;
            pattern[j + 1] = v.y;
            pattern[j + 2] = v.z;
        }
    }
    Vector3 at(Py_ssize_t) const { return value; }
    const float* block(Py_ssize_t, Py_ssize_t) const { return pattern; }
};

// A DoubleList's numbers, narrowed as the per-element call narrows them.
struct NumberList {
    const double* data;
    float spread[kBlockFloats];
    float at(Py_ssize_t i) const { return static_cast<float>(data[i]); }
    const float* block(Py_ssize_t first, Py_ssize_t count) {
        for (Py_ssize_t j = 0; j < count; ++j)
            spread[3 * j] = spread[3 * j + 1] = spread[3 * j + 2] = at(first + j);
        return spread;
    }
};

struct OneNumber {
    float value;
    float pattern[kBlockFloats];
    explicit OneNumber(float f) : value(f) { std::fill(pattern, pattern + kBlockFloats, f); }
    float at(Py_ssize_t) const { return value; }
    const float* block(Py_ssize_t, Py_ssize_t) const { return pattern; }
};

// ---- the loops

inline bool anyNaN(const Vector3& v) { return kv::isNaN(v.x) | kv::isNaN(v.y) | kv::isNaN(v.z); }
inline bool anyNaN(float f) { return kv::isNaN(f); }

// Whether two NaNs meet in a component of the operands.
inline bool meet(const Vector3& a, const Vector3& b) {
    return (kv::isNaN(a.x) & kv::isNaN(b.x)) | (kv::isNaN(a.y) & kv::isNaN(b.y)) |
           (kv::isNaN(a.z) & kv::isNaN(b.z));
}
inline bool meet(const Vector3& a, float b) { return kv::isNaN(b) & anyNaN(a); }

// The vector module's function on copies of the operands (it takes them by mutable pointer).
template <class F>
void call(F* f, Vector3* out, Vector3 a, Vector3 b) { f(out, &a, &b); }
template <class F>
void call(F* f, Vector3* out, Vector3 a, float b) { f(out, &a, b); }
template <class F>
void call(F* f, Vector3* out, Vector3 a) { f(out, &a); }

// Nonzero when two NaNs may have met in a component of the block: when a NaN came out, the one
// test per component that costs least.
template <class Rule>
kv::BitsOf<float> componentBlock(float* __restrict out, const float* __restrict a, const float* __restrict b,
                                 int m) {
    kv::BitsOf<float> met = 0;
    for (int j = 0; j < m; ++j) {
        float result = Rule::apply(a[j], b[j]);
        out[j] = result;
        if constexpr (Rule::nans == kv::NaNs::meet) met |= kv::nonFiniteBits(result);
    }
    return met;
}

template <class Rule>
kv::BitsOf<float> componentBlock(float* __restrict out, const float* __restrict a, int m) {
    for (int j = 0; j < m; ++j) out[j] = Rule::apply(a[j]);
    return 0;
}

// Block by block, a full block with a constant count so it vectorises whole.
template <class Rule, class F, class... Operands>
void componentLoop(Vector3* out, Py_ssize_t n, F* f, Operands&... operands) {
    for (Py_ssize_t first = 0; first < n; first += kBlock) {
        const Py_ssize_t count = std::min(kBlock, n - first);
        float* target = reinterpret_cast<float*>(out + first);
        auto met =
            count == kBlock
                ? componentBlock<Rule>(target, operands.block(first, count)..., kBlockFloats)
                : componentBlock<Rule>(target, operands.block(first, count)..., static_cast<int>(3 * count));
        if constexpr (sizeof...(Operands) == 2)
            if (met)
                for (Py_ssize_t i = first; i < first + count; ++i)
                    if (meet(operands.at(i)...)) call(f, out + i, operands.at(i)...);
    }
}

template <class Rule, class F, class A, class B>
void vectorLoop(Vector3* out, Py_ssize_t n, F* f, const A& a, const B& b) {
    for (Py_ssize_t i = 0; i < n; ++i) {
        auto x = a.at(i);
        auto y = b.at(i);
        if (anyNaN(x) | anyNaN(y))
            call(f, out + i, x, y);
        else
            out[i] = Rule::apply(x, y);
    }
}

template <class Rule>
concept ByComponent = requires(float f) { Rule::apply(f); } || requires(float f) { Rule::apply(f, f); };

template <class Rule, class F, class... Operands>
void loop(Vector3* out, Py_ssize_t n, F* f, Operands... operands) {
    if constexpr (ByComponent<Rule>)
        componentLoop<Rule>(out, n, f, operands...);
    else
        vectorLoop<Rule>(out, n, f, operands...);
}

using kv::PerIsa;
using kv::forProcessor;

// In the left form the second operand, in the right form the first, is one value.
// f is the vector module's function the loop stands for.
using vector::DoubleVectorFunction;
using vector::SingleVectorFunction;
using vector::VectorFloatFunction;
using PairLoop = void(Vector3* out, const Vector3* a, const Vector3* b, Py_ssize_t n,
                      DoubleVectorFunction* f);
using ListNumbersLoop = void(Vector3* out, const Vector3* a, const double* b, Py_ssize_t n,
                             VectorFloatFunction* f);
using ListNumberLoop = void(Vector3* out, const Vector3* a, float b, Py_ssize_t n, VectorFloatFunction* f);
using SingleLoop = void(Vector3* out, const Vector3* a, Py_ssize_t n, SingleVectorFunction* f);

template <class Rule>
struct Loops {
    template <kv::VectorIsa I>
    static void pairBoth(Vector3* out, const Vector3* a, const Vector3* b, Py_ssize_t n,
                         DoubleVectorFunction* f) {
        kv::OnIsa<I>::run([=] { loop<Rule>(out, n, f, VectorList{a}, VectorList{b}); });
    }
    template <kv::VectorIsa I>
    static void pairLeft(Vector3* out, const Vector3* a, const Vector3* b, Py_ssize_t n,
                         DoubleVectorFunction* f) {
        OneVector single(*b);
        kv::OnIsa<I>::run([&] { loop<Rule>(out, n, f, VectorList{a}, single); });
    }
    template <kv::VectorIsa I>
    static void pairRight(Vector3* out, const Vector3* a, const Vector3* b, Py_ssize_t n,
                          DoubleVectorFunction* f) {
        OneVector single(*a);
        kv::OnIsa<I>::run([&] { loop<Rule>(out, n, f, single, VectorList{b}); });
    }
    template <kv::VectorIsa I>
    static void numbersBoth(Vector3* out, const Vector3* a, const double* b, Py_ssize_t n,
                            VectorFloatFunction* f) {
        kv::OnIsa<I>::run([=] { loop<Rule>(out, n, f, VectorList{a}, NumberList{b, {}}); });
    }
    template <kv::VectorIsa I>
    static void numberLeft(Vector3* out, const Vector3* a, float b, Py_ssize_t n, VectorFloatFunction* f) {
        OneNumber single(b);
        kv::OnIsa<I>::run([&] { loop<Rule>(out, n, f, VectorList{a}, single); });
    }
    template <kv::VectorIsa I>
    static void numbersRight(Vector3* out, const Vector3* a, const double* b, Py_ssize_t n,
                             VectorFloatFunction* f) {
        OneVector single(*a);
        kv::OnIsa<I>::run([&] { loop<Rule>(out, n, f, single, NumberList{b, {}}); });
    }
    template <kv::VectorIsa I>
    static void single(Vector3* out, const Vector3* a, Py_ssize_t n, SingleVectorFunction* f) {
        kv::OnIsa<I>::run([=] { loop<Rule>(out, n, f, VectorList{a}); });
    }
};

template <class Loop>
constexpr PerIsa<Loop> perIsa(Loop* baseline, Loop* avx2, Loop* avx512) {
    return {baseline, avx2, avx512};
}

#define KV_VECTOR_OPS_PER_ISA(member) \
    perIsa(member<kv::VectorIsa::baseline>, member<kv::VectorIsa::avx2>, member<kv::VectorIsa::avx512>)

// `name` is the vector module's function; `function` its address, noted by the start-up.
struct PairKernel {
    const char* name;
    DoubleVectorFunction* function;
    PerIsa<PairLoop> both, left, right;
};

struct NumberKernel {
    const char* name;
    VectorFloatFunction* function;
    PerIsa<ListNumbersLoop> both;
    PerIsa<ListNumberLoop> left;
    PerIsa<ListNumbersLoop> right;
};

struct SingleKernel {
    const char* name;
    SingleVectorFunction* function;
    PerIsa<SingleLoop> loop;
};

template <class Rule>
constexpr PairKernel pairKernel(const char* name) {
    using L = Loops<Rule>;
    return {name, nullptr, KV_VECTOR_OPS_PER_ISA(L::template pairBoth),
            KV_VECTOR_OPS_PER_ISA(L::template pairLeft), KV_VECTOR_OPS_PER_ISA(L::template pairRight)};
}

template <class Rule>
constexpr NumberKernel numberKernel(const char* name) {
    using L = Loops<Rule>;
    return {name, nullptr, KV_VECTOR_OPS_PER_ISA(L::template numbersBoth),
            KV_VECTOR_OPS_PER_ISA(L::template numberLeft), KV_VECTOR_OPS_PER_ISA(L::template numbersRight)};
}

template <class Rule>
constexpr SingleKernel singleKernel(const char* name) {
    return {name, nullptr, KV_VECTOR_OPS_PER_ISA(Loops<Rule>::template single)};
}

#undef KV_VECTOR_OPS_PER_ISA

inline std::array<PairKernel, 7> pairKernels{{
    pairKernel<rules::Add>("addVec3"),
    pairKernel<rules::Subtract>("subVec3"),
    pairKernel<rules::Multiply>("multVec3"),
    pairKernel<rules::Divide>("divideVec3"),
    pairKernel<rules::Snap>("snapVec3"),
    pairKernel<rules::Project>("projectVec3"),
    pairKernel<rules::Reflect>("reflectVec3"),
}};

inline std::array<NumberKernel, 2> numberKernels{{
    numberKernel<rules::Scale>("scaleVec3"),
    numberKernel<rules::NormalizeLength>("normalizeLengthVec3"),
}};

inline std::array<SingleKernel, 1> singleKernels{{
    singleKernel<rules::Absolute>("absoluteVec3"),
}};

// Called by the start-up with each function it binds from the vector module.
template <class F>
void noteBound(std::string_view name, F* function) {
    auto note = [&](auto& kernels) {
        for (auto& kernel : kernels)
            if (name == kernel.name) kernel.function = function;
    };
    if constexpr (std::is_same_v<F, vector::DoubleVectorFunction>) note(pairKernels);
    else if constexpr (std::is_same_v<F, vector::VectorFloatFunction>) note(numberKernels);
    else note(singleKernels);
}

template <class Kernels, class F>
const auto* kernelIn(const Kernels& kernels, F* function) {
    for (const auto& kernel : kernels)
        if (kernel.function == function) return &kernel;
    return static_cast<const typename Kernels::value_type*>(nullptr);
}

inline const PairKernel* kernelFor(vector::DoubleVectorFunction* f) { return kernelIn(pairKernels, f); }
inline const NumberKernel* kernelFor(vector::VectorFloatFunction* f) { return kernelIn(numberKernels, f); }
inline const SingleKernel* kernelFor(vector::SingleVectorFunction* f) { return kernelIn(singleKernels, f); }

}  // namespace kalvor::vector_ops
