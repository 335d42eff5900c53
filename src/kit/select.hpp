// Selections without branches for written-out loops: both sides computed, one kept by a bit mask.
// The compiler does not speculate a division or a library call into a vector selection itself,
// and a branch on the data mispredicts on mixed signs.
#pragma once
#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace kv {

template <std::floating_point T>
using BitsOf = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

template <std::floating_point T>
T select(bool condition, T whenTrue, T whenFalse) {
    using Bits = BitsOf<T>;
    auto keep = Bits{0} - static_cast<Bits>(condition);
    return std::bit_cast<T>(static_cast<Bits>((std::bit_cast<Bits>(whenTrue) & keep) |
                                              (std::bit_cast<Bits>(whenFalse) & ~keep)));
}

inline bool isNaN(float x) { return x != x; }
inline bool isNaN(double x) { return x != x; }

// Nonzero when x is a NaN or an infinity (x − x is then a NaN, else +0): OR-ed over a loop, a
// subtraction and an OR per element that vectorise as they are, where a comparison would not.
template <std::floating_point T>
BitsOf<T> nonFiniteBits(T x) {
    return std::bit_cast<BitsOf<T>>(x - x);
}

// Of two NaN operands the processor passes the first on, and the compiler orders the operands of a
// commutative operation as it likes, in a per-element function as in a loop. So where two NaNs can
// meet in one (NaNs::meet), a loop leaves the element to the function: whatever that passes on.
enum class NaNs { pass, meet };

}  // namespace kv
