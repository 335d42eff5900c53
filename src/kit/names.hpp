// Names composed at compile time, and the process-wide objects a module makes once in its start-up.
#pragma once
#include "kit/python.hpp"

#include <cstddef>
#include <initializer_list>

namespace kv {

// A string usable as a template argument: a module's kModule, a class or operation name.
template <std::size_t N>
struct Name {
    char text[N]{};
    constexpr Name(const char (&chars)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = chars[i];
    }
    static constexpr std::size_t size = N - 1;
};

namespace detail {
template <Name... Parts>
struct Dotted {
    static constexpr std::size_t size = (Parts.size + ...) + sizeof...(Parts);  // dots and the NUL
    static constexpr auto storage = [] {
        struct { char text[size]{}; } joined;
        std::size_t at = 0;
        auto append = [&](const auto& part) {
            if (at != 0) joined.text[at++] = '.';
            for (std::size_t i = 0; i < part.size; ++i) joined.text[at++] = part.text[i];
        };
        (append(Parts), ...);
        return joined;
    }();
};
}  // namespace detail

// "module.Class" or "module.Class.operation", composed from the module's kModule, so the module path
// is written once: qualified<kModule, "RawList", "getPointer">.
template <Name... Parts>
inline constexpr const char* qualified = detail::Dotted<Parts...>::storage.text;

// A process-wide object (an interned name, an empty tuple, a shared table object) made by the
// start-up and kept for the life of the process; null until then.
class Constant {
public:
    using Maker = PyObject* (*)();
    constexpr explicit Constant(Maker maker) noexcept : maker_(maker) {}
    Constant(const Constant&) = delete;
    Constant& operator=(const Constant&) = delete;

    PyObject* get() const noexcept { return object_; }
    bool make() {
        if (object_ == nullptr) object_ = maker_();
        return object_ != nullptr;
    }

private:
    Maker maker_;
    PyObject* object_ = nullptr;
};

template <Name Text>
PyObject* intern() {
    return PyUnicode_InternFromString(Text.text);
}

inline PyObject* emptyTuple() { return PyTuple_New(0); }

// Makes every constant of a module, in one call of its start-up.
inline bool makeConstants(std::initializer_list<Constant*> constants) {
    for (Constant* constant : constants)
        if (!constant->make()) return false;
    return true;
}

}  // namespace kv
