// Scans and folds over element buffers, free of Python objects. Buffers go in blocks of fixed
// length, each tested without a branch per element so that the compiler can vectorise it. The
// entry points at the end run in the instruction set they are given; the lists pick the widest the
// processor has (kit/dispatch.hpp): their results do not depend on the order of the operations.
#pragma once
#include "kit/dispatch.hpp"
#include "kit/python.hpp"

#include <concepts>
#include <cstring>
#include <type_traits>

namespace kalvor::core_lists {

// Scans: only a block that holds a hit is walked element by element.
inline constexpr Py_ssize_t kScanBlock = 64;

// The first i in [0, n) for which hit(i) holds (is true or non-zero), or -1.
template <class Hit>
Py_ssize_t firstWhere(Py_ssize_t n, Hit&& hit) {
    using Result = decltype(hit(Py_ssize_t{0}));
    using Marks = std::conditional_t<std::is_same_v<Result, bool>, unsigned, Result>;
    Py_ssize_t i = 0;
    for (; i + kScanBlock <= n; i += kScanBlock) {
        Marks any = 0;
        for (Py_ssize_t j = 0; j < kScanBlock; ++j) any |= hit(i + j);
        if (any != 0) break;
    }
    for (; i < n; ++i)
        if (hit(i)) return i;
    return -1;
}

// How many i in [0, n) hit(i) holds for.
template <class Hit>
Py_ssize_t countWhere(Py_ssize_t n, Hit&& hit) {
    Py_ssize_t count = 0, i = 0;
    for (; i + kScanBlock <= n; i += kScanBlock) {
        unsigned part = 0;
        for (Py_ssize_t j = 0; j < kScanBlock; ++j) part += hit(i + j);
        count += part;
    }
    for (; i < n; ++i) count += hit(i);
    return count;
}

// Integers add and multiply in an unsigned type at least as wide as unsigned int: the result wraps
// modulo 2^width as the element type's arithmetic would, with no signed overflow (narrow types
// would otherwise be promoted to int). Floats add in their own precision, in index order.
template <class E>
struct AccumulatorOf {
    using type = E;
};
template <std::integral E>
struct AccumulatorOf<E> {
    using type = std::conditional_t<(sizeof(E) < sizeof(unsigned)), unsigned, std::make_unsigned_t<E>>;
};
template <class E>
using Accumulator = typename AccumulatorOf<E>::type;

// value = step(value, element) over the elements in index order. Blocks of fixed length let the
// compiler vectorise integer folds; float arithmetic is never reordered by it.
template <class A, class E, class Step>
A foldInOrder(const E* data, Py_ssize_t n, A value, Step step) {
    Py_ssize_t i = 0;
    for (; i + kScanBlock <= n; i += kScanBlock) {
        A part = value;
        for (Py_ssize_t j = 0; j < kScanBlock; ++j) part = step(part, data[i + j]);
        value = part;
    }
    for (; i < n; ++i) value = step(value, data[i]);
    return value;
}

template <class E>
E sumOf(const E* data, Py_ssize_t n) {
    using A = Accumulator<E>;
    return static_cast<E>(foldInOrder(data, n, A{0}, [](A sum, E e) { return sum + static_cast<A>(e); }));
}

template <class E>
E productOf(const E* data, Py_ssize_t n) {
    using A = Accumulator<E>;
    return static_cast<E>(
        foldInOrder(data, n, A{1}, [](A product, E e) { return product * static_cast<A>(e); }));
}

// `Lanes` elements as one vector, in as many registers as it takes.
template <class E, Py_ssize_t Lanes>
using VectorOf [[gnu::vector_size(Lanes * sizeof(E))]] = E;

// The first element in index order that no later element beats strictly (is lower than for the
// minimum, greater than for the maximum), as a running extreme starting from element 0 finds it;
// n > 0. A NaN at 0 stays, later NaNs never replace.
template <bool Minimum, class E>
E extremeOf(const E* data, Py_ssize_t n) {
    // Independent lanes keep the vector units busy: lane k takes the elements 1 + k, 17 + k, ...
    // Integers come out exact in any order; for floats the lanes find the extreme value, and only
    // the sign of a zero extreme depends on which of the equal elements came first, so that one is
    // looked up. The compiler vectorises an array of integer lanes, float lanes only when written
    // as one vector.
    constexpr Py_ssize_t lanes = 16;
    using Lanes = std::conditional_t<std::is_floating_point_v<E>, VectorOf<E, lanes>, E[lanes]>;
    Lanes best;
    for (Py_ssize_t k = 0; k < lanes; ++k) best[k] = data[0];
    Py_ssize_t i = 1;
    for (; i + lanes <= n; i += lanes) {
        if constexpr (std::is_floating_point_v<E>) {
            Lanes next;
            std::memcpy(&next, data + i, sizeof next);
            best = (Minimum ? next < best : next > best) ? next : best;
        } else {
            for (Py_ssize_t k = 0; k < lanes; ++k)
                best[k] = (Minimum ? data[i + k] < best[k] : data[i + k] > best[k]) ? data[i + k] : best[k];
        }
    }
    auto better = [](E extreme, E e) { return (Minimum ? e < extreme : e > extreme) ? e : extreme; };
    E result = best[0];
    for (Py_ssize_t k = 1; k < lanes; ++k) result = better(result, best[k]);
    result = foldInOrder(data + i, n - i, result, better);
    if constexpr (std::is_floating_point_v<E>)
        if (result == 0) return data[firstWhere(n, [data](Py_ssize_t j) { return data[j] == 0; })];
    return result;
}

template <class E>
E minimumOf(const E* data, Py_ssize_t n) {
    return extremeOf<true>(data, n);
}

template <class E>
E maximumOf(const E* data, Py_ssize_t n) {
    return extremeOf<false>(data, n);
}

// When two scalar elements are equal: IEEE for floats (a NaN equals nothing, -0.0 equals +0.0),
// truth for booleans (`ByTruth`). Never raw memory: the bit patterns of floats must not decide.
template <bool ByTruth, class E>
constexpr bool sameScalars(E a, E b) {
    if constexpr (ByTruth)
        return (a != 0) == (b != 0);
    else
        return a == b;
}

// Non-zero (or true) when they are not. For integers their difference in bits, which the compiler
// vectorises where an integer comparison of that width has no vector instruction.
template <bool ByTruth, class E>
constexpr auto differentScalars(E a, E b) {
    if constexpr (std::is_integral_v<E> && !ByTruth)
        return static_cast<std::make_unsigned_t<E>>(a ^ b);
    else
        return !sameScalars<ByTruth>(a, b);
}

// The entry points, each compiled for instruction set I.
namespace scans {

template <kv::VectorIsa I, bool ByTruth, class E>
Py_ssize_t indexOf(const E* data, Py_ssize_t n, E value) {
    return kv::OnIsa<I>::run(
        [=] { return firstWhere(n, [=](Py_ssize_t i) { return sameScalars<ByTruth>(data[i], value); }); });
}

template <kv::VectorIsa I, bool ByTruth, class E>
Py_ssize_t countOf(const E* data, Py_ssize_t n, E value) {
    return kv::OnIsa<I>::run(
        [=] { return countWhere(n, [=](Py_ssize_t i) { return sameScalars<ByTruth>(data[i], value); }); });
}

// The first position where a and b differ, or -1.
template <kv::VectorIsa I, bool ByTruth, class E>
Py_ssize_t firstDifference(const E* a, const E* b, Py_ssize_t n) {
    return kv::OnIsa<I>::run(
        [=] { return firstWhere(n, [=](Py_ssize_t i) { return differentScalars<ByTruth>(a[i], b[i]); }); });
}

template <kv::VectorIsa I, class E>
E minimum(const E* data, Py_ssize_t n) {
    return kv::OnIsa<I>::run([=] { return minimumOf(data, n); });
}

template <kv::VectorIsa I, class E>
E maximum(const E* data, Py_ssize_t n) {
    return kv::OnIsa<I>::run([=] { return maximumOf(data, n); });
}

// Integers only: a float sum keeps its order and its rounding after every addition.
template <kv::VectorIsa I, std::integral E>
E sum(const E* data, Py_ssize_t n) {
    return kv::OnIsa<I>::run([=] { return sumOf(data, n); });
}

}  // namespace scans

}  // namespace kalvor::core_lists
