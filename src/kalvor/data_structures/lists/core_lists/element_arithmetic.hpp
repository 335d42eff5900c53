// Sums, products and extremes of element buffers, computed in the element type.
#pragma once
#include "kalvor/data_structures/lists/core_lists/scans.hpp"

#include <concepts>
#include <type_traits>

namespace kalvor::core_lists {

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

// The first element in index order that no later element beats strictly (`beats(a, b)`: a replaces
// b), as a running extreme starting from element 0 finds it; n > 0. A NaN at 0 stays, later NaNs
// never replace.
template <class E, class Beats>
E extremeOf(const E* data, Py_ssize_t n, Beats beats) {
    auto better = [beats](E best, E e) { return beats(e, best) ? e : best; };
    if constexpr (std::is_integral_v<E> && sizeof(E) == 8) {
        return foldInOrder(data + 1, n - 1, data[0], better);  // no vector min of 64-bit lanes
    } else {
        // Independent lanes keep the vector units busy. Integers come out exact in any order; for
        // floats the lanes find the extreme value, and only the sign of a zero extreme depends on
        // which of the equal elements came first, so that one is looked up.
        constexpr Py_ssize_t lanes = 16;
        E best[lanes];
        for (E& lane : best) lane = data[0];
        Py_ssize_t i = 1;
        for (; i + lanes <= n; i += lanes)
            for (Py_ssize_t k = 0; k < lanes; ++k) best[k] = better(best[k], data[i + k]);
        E result = foldInOrder(best + 1, lanes - 1, best[0], better);
        result = foldInOrder(data + i, n - i, result, better);
        if constexpr (std::is_floating_point_v<E>)
            if (result == 0) return data[firstWhere(n, [data](Py_ssize_t j) { return data[j] == 0; })];
        return result;
    }
}

template <class E>
E minimumOf(const E* data, Py_ssize_t n) {
    return extremeOf(data, n, [](E a, E b) { return a < b; });
}

template <class E>
E maximumOf(const E* data, Py_ssize_t n) {
    return extremeOf(data, n, [](E a, E b) { return a > b; });
}

}  // namespace kalvor::core_lists
