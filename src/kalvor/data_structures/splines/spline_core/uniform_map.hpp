// toUniformParameter_LowLevel's rule on a table's buffer, inline for the samplers' loops.
#pragma once
#include "kalvor/utils/lists/segment.hpp"

#include <algorithm>

namespace kalvor::spline_core {

// The table is read as an open sequence. A table from a Python override may be short or hold
// anything, so the lookup stays inside it and the result inside [0, 1].
inline float uniformToPlain(const float* table, long n, float t) {
    if (table == nullptr || n < 2) return 0.0f;
    long index[2];
    float f;
    lists::findSegment(n, 0, t, index, &f);
    float lower = table[std::clamp(index[0], 0L, n - 1)];
    float upper = table[std::clamp(index[1], 0L, n - 1)];
    float plain = lower * (1.0f - f) + f * upper;
    return plain < 0.0f ? 0.0f : (plain > 1.0f ? 1.0f : plain);
}

}  // namespace kalvor::spline_core
