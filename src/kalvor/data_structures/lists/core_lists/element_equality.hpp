// When two elements of one class are equal: IEEE for floats (a NaN equals nothing, -0.0 equals
// +0.0), truth for booleans, field by field for structs. Never raw memory: padding bytes and the
// bit patterns of floats must not decide.
#pragma once
#include "kalvor/data_structures/lists/core_lists/classes.hpp"

#include <array>
#include <bit>
#include <type_traits>

namespace kalvor::core_lists {

// Structs made only of floats, compared float by float. `&` keeps the test free of branches.
template <class Struct>
constexpr bool sameFloats(const Struct& a, const Struct& b) {
    constexpr std::size_t count = sizeof(Struct) / sizeof(float);
    static_assert(count * sizeof(float) == sizeof(Struct), "a struct of floats only");
    auto x = std::bit_cast<std::array<float, count>>(a);
    auto y = std::bit_cast<std::array<float, count>>(b);
    bool same = true;
    for (std::size_t i = 0; i < count; ++i) same &= x[i] == y[i];
    return same;
}

constexpr bool sameFields(const Vector3& a, const Vector3& b) { return sameFloats(a, b); }
constexpr bool sameFields(const Matrix4& a, const Matrix4& b) { return sameFloats(a, b); }
constexpr bool sameFields(const Quaternion& a, const Quaternion& b) { return sameFloats(a, b); }
constexpr bool sameFields(const Euler3& a, const Euler3& b) {
    return (a.x == b.x) & (a.y == b.y) & (a.z == b.z) & (a.order == b.order);
}
constexpr bool sameFields(const EdgeIndices& a, const EdgeIndices& b) {
    return (a.v1 == b.v1) & (a.v2 == b.v2);
}

template <class C>
constexpr bool equalElements(const ElementOf<C>& a, const ElementOf<C>& b) {
    if constexpr (C::kind == Kind::Boolean)
        return (a != 0) == (b != 0);
    else if constexpr (std::is_arithmetic_v<ElementOf<C>>)
        return a == b;
    else
        return sameFields(a, b);
}

// Non-zero (or true) when the elements are not equal. For integers their difference in bits, which
// the compiler vectorises where an integer comparison of that width has no vector instruction.
template <class C>
constexpr auto differentElements(const ElementOf<C>& a, const ElementOf<C>& b) {
    using E = ElementOf<C>;
    if constexpr (C::kind == Kind::Integer)
        return static_cast<std::make_unsigned_t<E>>(a ^ b);
    else
        return !equalElements<C>(a, b);
}

}  // namespace kalvor::core_lists
