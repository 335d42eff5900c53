// Loops for the operations whose result is exact, written out so the compiler can vectorise them: a
// call through the stored pointer per element costs several times NumPy's loop, and the number
// functions' branches mispredict on mixed signs. Each loop computes exactly what the function it
// stands for computes (plain IEEE operations and selections, no contraction), is compiled for every
// instruction set of kit/dispatch.hpp, and runs only when the stored function is that function.
// The math-library operations (sin and the like) have none: a vector library rounds differently.
#pragma once
#include "kalvor/nodes/number/float_ops/operation_table.hpp"
#include "kit/dispatch.hpp"
#include "kit/select.hpp"

#include <array>
#include <cmath>
#include <string_view>

namespace kalvor::float_ops {

// The number functions' rules without branches (kit/select.hpp).
namespace rules {

using kv::select;

inline double plus(double x, double y) { return x + y; }
inline double minus(double x, double y) { return x - y; }
inline double times(double x, double y) { return x * y; }
inline double dividedOrZero(double x, double y) { return select(y != 0, x / y, 0.0); }
inline double minimum(double x, double y) { return select(x < y, x, y); }
inline double maximum(double x, double y) { return select(x > y, x, y); }
// Negated unless x already lies on y's side, so a zero or NaN x always comes out flipped.
inline double copySign(double x, double y) {
    bool positive = y >= 0;
    return select((positive & (x > 0)) | (!positive & (x < 0)), x, -x);
}
inline double snapped(double x, double step) {
    return select(step == 0, x, std::ceil(x / step - 0.5) * step);
}
inline double flooredQuotient(double x, double y) { return select(y == 0, 0.0, std::floor(x / y)); }

// Only a value below zero is negated: -0.0 and a NaN keep their sign.
inline double absolute(double x) { return select(x < 0, -x, x); }
inline double invert(double x) { return -x; }
inline double reciprocalOrZero(double x) { return select(x == 0, 0.0, 1.0 / x); }
inline double rootOrZero(double x) { return select(x >= 0, std::sqrt(x), 0.0); }
// A NaN passes unchanged, a signalling one too, as in the compiler's inline floor and ceiling of
// the per-element functions; the vector rounding instruction would quiet it.
inline double floor(double x) { return select(x != x, x, std::floor(x)); }
inline double ceiling(double x) { return select(x != x, x, std::ceil(x)); }

}  // namespace rules

using BothLoop = void(const double* x, const double* y, double* out, Py_ssize_t n, DoubleInputFunction* f);
using LeftLoop = void(const double* x, double y, double* out, Py_ssize_t n, DoubleInputFunction* f);
using RightLoop = void(double x, const double* y, double* out, Py_ssize_t n, DoubleInputFunction* f);
using SingleLoop = void(const double* x, double* out, Py_ssize_t n);

using kv::PerIsa;
using kv::forProcessor;

using kv::NaNs;

inline constexpr Py_ssize_t kBlock = 256;

// body(first, count) for the blocks of [0, n), a full block with a constant count.
template <class Body>
void inBlocks(Py_ssize_t n, Body body) {
    Py_ssize_t first = 0;
    for (; first + kBlock <= n; first += kBlock) body(first, kBlock);
    if (first < n) body(first, n - first);
}

template <double (*Op)(double, double), NaNs Rule>
struct PairLoops {
    // x(i) and y(i) are the operands of element i.
    template <class X, class Y>
    static void run(X x, Y y, double* __restrict out, Py_ssize_t n, DoubleInputFunction* f) {
        inBlocks(n, [&](Py_ssize_t first, Py_ssize_t count) {
            // Where two NaNs met a NaN came out: the one test per element that costs least.
            kv::BitsOf<double> met = 0;
            for (Py_ssize_t i = first; i < first + count; ++i) {
                double result = Op(x(i), y(i));
                out[i] = result;
                if constexpr (Rule == NaNs::meet) met |= kv::nonFiniteBits(result);
            }
            if (met)
                for (Py_ssize_t i = first; i < first + count; ++i)
                    if (kv::isNaN(x(i)) && kv::isNaN(y(i))) out[i] = f(x(i), y(i));
        });
    }
    static void both(const double* __restrict x, const double* __restrict y, double* __restrict out,
                     Py_ssize_t n, DoubleInputFunction* f) {
        run([=](Py_ssize_t i) { return x[i]; }, [=](Py_ssize_t i) { return y[i]; }, out, n, f);
    }
    static void left(const double* __restrict x, double y, double* __restrict out, Py_ssize_t n,
                     DoubleInputFunction* f) {
        run([=](Py_ssize_t i) { return x[i]; }, [=](Py_ssize_t) { return y; }, out, n, f);
    }
    static void right(double x, const double* __restrict y, double* __restrict out, Py_ssize_t n,
                      DoubleInputFunction* f) {
        run([=](Py_ssize_t) { return x; }, [=](Py_ssize_t i) { return y[i]; }, out, n, f);
    }
    template <kv::VectorIsa I>
    static void bothOn(const double* x, const double* y, double* out, Py_ssize_t n, DoubleInputFunction* f) {
        kv::OnIsa<I>::run([=] { both(x, y, out, n, f); });
    }
    template <kv::VectorIsa I>
    static void leftOn(const double* x, double y, double* out, Py_ssize_t n, DoubleInputFunction* f) {
        kv::OnIsa<I>::run([=] { left(x, y, out, n, f); });
    }
    template <kv::VectorIsa I>
    static void rightOn(double x, const double* y, double* out, Py_ssize_t n, DoubleInputFunction* f) {
        kv::OnIsa<I>::run([=] { right(x, y, out, n, f); });
    }
};

template <double (*Op)(double)>
struct SingleLoops {
    static void single(const double* __restrict x, double* __restrict out, Py_ssize_t n) {
        for (Py_ssize_t i = 0; i < n; ++i) out[i] = Op(x[i]);
    }
    template <kv::VectorIsa I>
    static void on(const double* x, double* out, Py_ssize_t n) {
        kv::OnIsa<I>::run([=] { single(x, out, n); });
    }
};

using kv::VectorIsa;

// `name` is the operation's; `numberName` the kalvor.math.number function it stands for, whose
// address the start-up notes in `function`; a library operation's function is known here.
struct PairKernel {
    const char* name;
    const char* numberName;
    DoubleInputFunction* function;
    PerIsa<BothLoop> both;
    PerIsa<LeftLoop> left;
    PerIsa<RightLoop> right;
};

struct SingleKernel {
    const char* name;
    const char* numberName;
    SingleInputFunction* function;
    PerIsa<SingleLoop> loop;
};

template <double (*Op)(double, double), NaNs Rule = NaNs::pass>
constexpr PairKernel pairKernel(const char* name, const char* numberName) {
    using L = PairLoops<Op, Rule>;
    return {name, numberName, nullptr,
            {L::template bothOn<VectorIsa::baseline>, L::template bothOn<VectorIsa::avx2>,
             L::template bothOn<VectorIsa::avx512>},
            {L::template leftOn<VectorIsa::baseline>, L::template leftOn<VectorIsa::avx2>,
             L::template leftOn<VectorIsa::avx512>},
            {L::template rightOn<VectorIsa::baseline>, L::template rightOn<VectorIsa::avx2>,
             L::template rightOn<VectorIsa::avx512>}};
}

template <double (*Op)(double)>
constexpr SingleKernel singleKernel(const char* name, const char* numberName,
                                    SingleInputFunction* function = nullptr) {
    using L = SingleLoops<Op>;
    return {name, numberName, function,
            {L::template on<VectorIsa::baseline>, L::template on<VectorIsa::avx2>,
             L::template on<VectorIsa::avx512>}};
}

inline std::array<PairKernel, 9> pairKernels{{
    pairKernel<rules::plus, NaNs::meet>("Add", "add"),
    pairKernel<rules::minus>("Subtract", "subtract"),
    pairKernel<rules::times, NaNs::meet>("Multiply", "multiply"),
    pairKernel<rules::dividedOrZero>("Divide", "divide_Save"),
    pairKernel<rules::minimum>("Minimum", "min"),
    pairKernel<rules::maximum>("Maximum", "max"),
    pairKernel<rules::copySign>("Copy Sign", "copySign"),
    pairKernel<rules::snapped, NaNs::meet>("Snap", "snap_Save"),
    pairKernel<rules::flooredQuotient>("Floor Division", "floorDivision_Save"),
}};

inline std::array<SingleKernel, 6> singleKernels{{
    singleKernel<rules::absolute>("Absolute", "abs"),
    singleKernel<rules::invert>("Invert", "invert"),
    singleKernel<rules::reciprocalOrZero>("Reciprocal", "reciprocal_Save"),
    singleKernel<rules::rootOrZero>("Square Root", "sqrt_Save"),
    singleKernel<rules::floor>("Floor", nullptr, floorOf),
    singleKernel<rules::ceiling>("Ceiling", nullptr, ceilingOf),
}};

// Called by the start-up with each number function it binds.
inline void noteBound(std::string_view numberName, DoubleInputFunction* function) {
    for (PairKernel& kernel : pairKernels)
        if (kernel.numberName != nullptr && numberName == kernel.numberName) kernel.function = function;
}

inline void noteBound(std::string_view numberName, SingleInputFunction* function) {
    for (SingleKernel& kernel : singleKernels)
        if (kernel.numberName != nullptr && numberName == kernel.numberName) kernel.function = function;
}

inline const PairKernel* kernelFor(DoubleInputFunction* function) {
    for (const PairKernel& kernel : pairKernels)
        if (kernel.function == function) return &kernel;
    return nullptr;
}

inline const SingleKernel* kernelFor(SingleInputFunction* function) {
    for (const SingleKernel& kernel : singleKernels)
        if (kernel.function == function) return &kernel;
    return nullptr;
}

}  // namespace kalvor::float_ops
