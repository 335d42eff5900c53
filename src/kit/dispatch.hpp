// Loops compiled for several vector instruction sets, run in the widest one the processor has, as
// found once at run time. Every version compiles the same source with the same floating-point
// rules (no contraction, no reassociation), so only loops whose result does not depend on the order
// of their operations belong here; all versions then agree bit for bit.
#pragma once
#include <array>
#include <cstddef>

namespace kv {

enum class VectorIsa { baseline, avx2, avx512 };

inline VectorIsa processorIsa() {
    static const VectorIsa isa = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
            return VectorIsa::avx512;
        return __builtin_cpu_supports("avx2") ? VectorIsa::avx2 : VectorIsa::baseline;
    }();
    return isa;
}

// One compiled loop per instruction set, indexed by VectorIsa, and the one this processor runs.
template <class Loop>
using PerIsa = std::array<Loop*, 3>;

template <class Loop>
Loop* forProcessor(const PerIsa<Loop>& loops) {
    return loops[static_cast<std::size_t>(processorIsa())];
}

// `loop()` compiled for one instruction set: everything it calls is inlined into a function built
// for that set, where the vectoriser can use it.
template <VectorIsa>
struct OnIsa;

template <>
struct OnIsa<VectorIsa::baseline> {
    template <class Loop>
    [[gnu::flatten]] static auto run(const Loop& loop) {
        return loop();
    }
};

template <>
struct OnIsa<VectorIsa::avx2> {
    template <class Loop>
    [[gnu::flatten, gnu::target("avx2")]] static auto run(const Loop& loop) {
        return loop();
    }
};

template <>
struct OnIsa<VectorIsa::avx512> {
    template <class Loop>
    [[gnu::flatten, gnu::target("avx512f,avx512bw,avx512vl,avx512dq,prefer-vector-width=512")]]
    static auto run(const Loop& loop) {
        return loop();
    }
};

// kernel.operator()<I>() for the processor's widest instruction set I; the kernel runs its loops
// through OnIsa<I>.
template <class Kernel>
auto dispatch(const Kernel& kernel) {
    switch (processorIsa()) {
    case VectorIsa::avx512: return kernel.template operator()<VectorIsa::avx512>();
    case VectorIsa::avx2: return kernel.template operator()<VectorIsa::avx2>();
    default: return kernel.template operator()<VectorIsa::baseline>();
    }
}

}  // namespace kv
