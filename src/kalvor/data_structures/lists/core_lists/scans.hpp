// Scans over element buffers in blocks of fixed length, each tested without a branch per element
// so that the compiler can vectorise it; only a block that holds a hit is walked element by element.
#pragma once
#include "kit/python.hpp"

#include <type_traits>

namespace kalvor::core_lists {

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

}  // namespace kalvor::core_lists
