// Declaration texts generated from C++ function types at compile time, e.g.
// declarationOf<void(long, int, float, long*, float*)> is "void (long, int, float, long *, float *)".
// Published functions carry the text of their real type, so publisher and binder cannot drift apart.
#pragma once
#include "kit/python.hpp"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kv {

template <std::size_t N>
struct FixedString {
    char text[N]{};
    constexpr FixedString() = default;
    constexpr FixedString(const char (&source)[N]) { std::copy_n(source, N, text); }
    constexpr std::size_t size() const { return N - 1; }
    constexpr std::string_view view() const { return {text, N - 1}; }
    constexpr char back() const { return N > 1 ? text[N - 2] : '\0'; }
};

template <std::size_t A, std::size_t B>
constexpr FixedString<A + B - 1> operator+(const FixedString<A>& a, const FixedString<B>& b) {
    FixedString<A + B - 1> result;
    std::copy_n(a.text, A - 1, result.text);
    std::copy_n(b.text, B, result.text + A - 1);
    return result;
}

// C spelling of a type. Structs shared between modules add a specialisation beside their definition.
template <class T>
struct CName;

#define KV_C_NAME(type, spelling)                            \
    template <>                                              \
    struct CName<type> {                                     \
        static constexpr FixedString value{spelling};        \
    }

KV_C_NAME(void, "void");
KV_C_NAME(char, "char");
KV_C_NAME(signed char, "signed char");
KV_C_NAME(unsigned char, "unsigned char");
KV_C_NAME(short, "short");
KV_C_NAME(unsigned short, "unsigned short");
KV_C_NAME(int, "int");
KV_C_NAME(unsigned int, "unsigned int");
KV_C_NAME(long, "long");
KV_C_NAME(unsigned long, "unsigned long");
KV_C_NAME(long long, "long long");
KV_C_NAME(unsigned long long, "unsigned long long");
KV_C_NAME(float, "float");
KV_C_NAME(double, "double");
KV_C_NAME(PyObject, "PyObject");
KV_C_NAME(PyTypeObject, "PyTypeObject");

template <class T>
struct CName<const T> {
    static constexpr auto value = FixedString{"const "} + CName<T>::value;
};

// "float *", "PyObject *", "char **": a star after a star closes up, as C writes it.
template <class T>
struct CName<T*> {
    static constexpr auto inner = CName<T>::value;
    static constexpr auto value = [] {
        if constexpr (inner.back() == '*')
            return inner + FixedString{"*"};
        else
            return inner + FixedString{" *"};
    }();
};

namespace detail {
template <class... Args>
struct ArgumentList;
template <>
struct ArgumentList<> {
    static constexpr FixedString value{""};
};
template <class First>
struct ArgumentList<First> {
    static constexpr auto value = CName<First>::value;
};
template <class First, class Second, class... Rest>
struct ArgumentList<First, Second, Rest...> {
    static constexpr auto value =
        CName<First>::value + FixedString{", "} + ArgumentList<Second, Rest...>::value;
};
}  // namespace detail

template <class R, class... Args>
struct CName<R(Args...)> {
    static constexpr auto result = CName<R>::value;
    static constexpr auto value = [] {
        if constexpr (result.back() == '*')
            return result + FixedString{"("} + detail::ArgumentList<Args...>::value + FixedString{")"};
        else
            return result + FixedString{" ("} + detail::ArgumentList<Args...>::value +
                   FixedString{")"};
    }();
};

// A constant's declaration is its type's spelling ("double").
template <class T>
inline constexpr auto declarationOf = CName<T>::value;

// Fixed-width names ("uint32_t") are typedefs that C++ cannot tell from their base types. A contract
// whose declaration spells them states its text as Spelled<F, "text">; the text is checked against
// F with each such name read as the type it stands for on this platform.
namespace detail {
struct FixedWidthName {
    std::string_view spelled, real;
};

inline constexpr FixedWidthName kFixedWidthNames[] = {
    {"int8_t", CName<std::int8_t>::value.view()},   {"uint8_t", CName<std::uint8_t>::value.view()},
    {"int16_t", CName<std::int16_t>::value.view()}, {"uint16_t", CName<std::uint16_t>::value.view()},
    {"int32_t", CName<std::int32_t>::value.view()}, {"uint32_t", CName<std::uint32_t>::value.view()},
    {"int64_t", CName<std::int64_t>::value.view()}, {"uint64_t", CName<std::uint64_t>::value.view()},
};

constexpr bool spellsType(std::string_view spelled, std::string_view real) {
    while (!spelled.empty() && !real.empty()) {
        bool replaced = false;
        for (const FixedWidthName& name : kFixedWidthNames)
            if (spelled.starts_with(name.spelled) && real.starts_with(name.real)) {
                spelled.remove_prefix(name.spelled.size());
                real.remove_prefix(name.real.size());
                replaced = true;
                break;
            }
        if (replaced) continue;
        if (spelled.front() != real.front()) return false;
        spelled.remove_prefix(1);
        real.remove_prefix(1);
    }
    return spelled.empty() && real.empty();
}
}  // namespace detail

template <class F, FixedString Text>
struct Spelled {
    static_assert(detail::spellsType(Text.view(), declarationOf<F>.view()),
                  "the declaration text spells another type");
    using Type = F;
    static constexpr FixedString text = Text;
};

template <class T>
inline constexpr bool isSpelled = false;
template <class F, FixedString Text>
inline constexpr bool isSpelled<Spelled<F, Text>> = true;

}  // namespace kv
