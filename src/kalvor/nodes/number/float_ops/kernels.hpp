// Loops for the arithmetic operations written out, so the compiler can vectorise them: a call
// through the stored pointer per element costs several times NumPy's loop. Each kernel computes
// exactly what the number function it stands for computes (plain IEEE operations, no contraction),
// and runs only when the stored function is that function.
#pragma once
#include "kalvor/math/number.hpp"
#include "kalvor/nodes/number/float_ops.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace kalvor::float_ops {

struct Kernel {
    const char* numberName;
    void (*both)(const double* __restrict x, const double* __restrict y, double* __restrict out, Py_ssize_t n);
    void (*left)(const double* __restrict x, double y, double* __restrict out, Py_ssize_t n);
    void (*right)(double x, const double* __restrict y, double* __restrict out, Py_ssize_t n);
    DoubleInputFunction* function = nullptr;  // the bound number function, once bound
};

// Four elements a step, so the straight-line body vectorises at -O2; the rest one by one.
template <class Body>
inline void inBlocks(Py_ssize_t n, Body body) {
    Py_ssize_t i = 0;
    for (; i + 4 <= n; i += 4) {
        body(i);
        body(i + 1);
        body(i + 2);
        body(i + 3);
    }
    for (; i < n; ++i) body(i);
}

// Built twice, the wider form chosen at load on processors that have it, as NumPy's loops are.
#define KV_WIDE_LOOP __attribute__((target_clones("avx2", "default")))

template <double (*Op)(double, double)>
struct KernelLoops {
    KV_WIDE_LOOP static void both(const double* __restrict x, const double* __restrict y, double* __restrict out, Py_ssize_t n) {
        inBlocks(n, [=](Py_ssize_t i) { out[i] = Op(x[i], y[i]); });
    }
    KV_WIDE_LOOP static void left(const double* __restrict x, double y, double* __restrict out, Py_ssize_t n) {
        inBlocks(n, [=](Py_ssize_t i) { out[i] = Op(x[i], y); });
    }
    KV_WIDE_LOOP static void right(double x, const double* __restrict y, double* __restrict out, Py_ssize_t n) {
        inBlocks(n, [=](Py_ssize_t i) { out[i] = Op(x, y[i]); });
    }
    static constexpr Kernel kernel(const char* numberName) { return {numberName, both, left, right}; }
};

inline double plus(double x, double y) { return x + y; }
inline double minus(double x, double y) { return x - y; }
inline double times(double x, double y) { return x * y; }
// 0 for a zero divisor, as a mask rather than a branch.
inline double dividedOrZero(double x, double y) {
    auto keep = std::uint64_t{0} - static_cast<std::uint64_t>(y != 0);
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x / y) & keep);
}

inline std::array<Kernel, 4> kernels{{
    KernelLoops<plus>::kernel("add"),
    KernelLoops<minus>::kernel("subtract"),
    KernelLoops<times>::kernel("multiply"),
    KernelLoops<dividedOrZero>::kernel("divide_Save"),
}};

// Called by the start-up with each number function it binds.
inline void noteBound(std::string_view name, DoubleInputFunction* function) {
    for (Kernel& kernel : kernels)
        if (name == kernel.numberName) kernel.function = function;
}

inline const Kernel* kernelFor(DoubleInputFunction* function) {
    for (const Kernel& kernel : kernels)
        if (kernel.function == function) return &kernel;
    return nullptr;
}

}  // namespace kalvor::float_ops
