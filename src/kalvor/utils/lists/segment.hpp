// findListSegment_LowLevel's rule, inline for native loops that look up many parameters: the
// module exports exactly this, so a loop and the exported function agree bit for bit.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace kalvor::lists {

// floor(x) as a signed 64-bit integer; out of range saturates (and NaN gives 0) rather than being
// undefined, since a caller's parameter can be anything.
inline long floorToLong(float x) {
    float floored = std::floor(x);
    constexpr float limit = 9223372036854775808.0f;  // 2^63
    if (!(floored == floored)) return 0;
    if (floored <= -limit) return std::numeric_limits<long>::min();
    if (floored >= limit) return std::numeric_limits<long>::max();
    return static_cast<long>(floored);
}

// Index sums wrap instead of overflowing; the results are only meaningful for the valid domain.
constexpr long wrappingAdd(long a, long b) {
    return static_cast<long>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

inline void findSegment(long amount, int cyclic, float parameter, long* index, float* factor) {
    if (cyclic) {
        if (parameter < 1.0f) {
            float x = static_cast<float>(amount) * parameter;
            long i = floorToLong(x);
            index[0] = i;
            index[1] = i < wrappingAdd(amount, -1) ? wrappingAdd(i, 1) : 0;
            *factor = x - static_cast<float>(i);
        } else {
            index[0] = wrappingAdd(amount, -1);
            index[1] = 0;
            *factor = 1.0f;
        }
    } else {
        if (parameter < 1.0f) {
            float x = static_cast<float>(wrappingAdd(amount, -1)) * parameter;
            long i = floorToLong(x);
            index[0] = i;
            index[1] = wrappingAdd(i, 1);
            *factor = x - static_cast<float>(i);
        } else {
            index[0] = wrappingAdd(amount, -2);
            index[1] = wrappingAdd(amount, -1);
            *factor = 1.0f;
        }
    }
}

}  // namespace kalvor::lists
