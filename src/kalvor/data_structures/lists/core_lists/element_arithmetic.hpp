// Sums, products and extremes of element buffers, computed in the element type.
#pragma once
#include "kit/python.hpp"

#include <concepts>
#include <type_traits>

namespace kalvor::lists {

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

template <class E>
E sumOf(const E* data, Py_ssize_t n) {
    Accumulator<E> sum = 0;
    for (Py_ssize_t i = 0; i < n; ++i) sum += static_cast<Accumulator<E>>(data[i]);
    return static_cast<E>(sum);
}

template <class E>
E productOf(const E* data, Py_ssize_t n) {
    Accumulator<E> product = 1;
    for (Py_ssize_t i = 0; i < n; ++i) product *= static_cast<Accumulator<E>>(data[i]);
    return static_cast<E>(product);
}

// The first element in index order that no later element beats strictly (`beats(a, b)`: a replaces
// b), as a running extreme starting from element 0 finds it; n > 0. A NaN at 0 stays, later NaNs
// never replace.
template <class E, class Beats>
E extremeOf(const E* data, Py_ssize_t n, Beats beats) {
    if constexpr (std::is_integral_v<E>) {
        E best = data[0];
        for (Py_ssize_t i = 1; i < n; ++i) best = beats(data[i], best) ? data[i] : best;
        return best;
    } else {
        // Independent lanes keep the vector units busy. They find the extreme value; only the sign of
        // a zero extreme depends on which equal element came first, so that one is looked up.
        constexpr Py_ssize_t lanes = 16;
        E best[lanes];
        for (E& lane : best) lane = data[0];
        Py_ssize_t i = 1;
        for (; i + lanes <= n; i += lanes)
            for (Py_ssize_t k = 0; k < lanes; ++k)
                best[k] = beats(data[i + k], best[k]) ? data[i + k] : best[k];
        E result = best[0];
        for (Py_ssize_t k = 1; k < lanes; ++k) result = beats(best[k], result) ? best[k] : result;
        for (; i < n; ++i) result = beats(data[i], result) ? data[i] : result;
        if (result == 0)
            for (Py_ssize_t j = 0; j < n; ++j)
                if (data[j] == 0) return data[j];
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

}  // namespace kalvor::lists
