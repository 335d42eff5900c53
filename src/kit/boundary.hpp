// The kit boundary: a C++ exception that reaches the interpreter's C frames ends the process, so
// every function the interpreter calls is entered through a noexcept trampoline made here. An
// escaping std::bad_alloc becomes MemoryError, any other exception SystemError naming the function;
// the error value follows from the return type. The callee is inlined, so the guard costs nothing
// until something throws.
#pragma once
#include <exception>
#include <new>
#include <string_view>
#include <type_traits>

#include "kit/errors.hpp"
#include "kit/python.hpp"

namespace kv {
namespace detail {

// The compiler's text of this function names F: "... [with auto F = kalvor::x::pyAppend; ...]".
template <auto F>
constexpr std::string_view signatureText() {
    return __PRETTY_FUNCTION__;
}

inline std::string_view functionName(std::string_view text) {
    constexpr std::string_view marker = "F = ";
    std::size_t start = text.find(marker);
    if (start == std::string_view::npos) return text;
    text.remove_prefix(start + marker.size());
    std::size_t end = text.find_first_of(";]");
    if (end != std::string_view::npos) text = text.substr(0, end);
    if (!text.empty() && text.front() == '&') text.remove_prefix(1);
    return text;
}

// Sets the Python error for the exception being handled; runs only inside a catch.
[[gnu::cold, gnu::noinline]] inline void raiseEscaped(std::string_view signature) noexcept {
    // No allocation here: the exception may be that there is no memory.
    char name[256] = {};
    std::size_t used = 0;
    constexpr std::string_view anonymous = "{anonymous}::";
    for (std::string_view rest = functionName(signature); !rest.empty() && used + 1 < sizeof name;) {
        if (rest.starts_with(anonymous)) {
            rest.remove_prefix(anonymous.size());
            continue;
        }
        name[used++] = rest.front();
        rest.remove_prefix(1);
    }
    try {
        throw;
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& error) {
        PyErr_Format(PyExc_SystemError, "%s: C++ exception: %.200s", name, error.what());
    } catch (...) {
        PyErr_Format(PyExc_SystemError, "%s: unknown C++ exception", name);
    }
}

// Functions without an error channel (deallocators, buffer release) hand the error to
// sys.unraisablehook. An object is often released while an exception propagates: that one is kept.
[[gnu::cold, gnu::noinline]] inline void reportEscaped(std::string_view signature) noexcept {
    PreservedError inFlight;
    raiseEscaped(signature);
    PyErr_WriteUnraisable(nullptr);
}

template <auto F>
struct Boundary;

template <class R, class... A, R (*F)(A...)>
struct Boundary<F> {
    static_assert(std::is_void_v<R> || std::is_pointer_v<R> || std::is_same_v<R, int> ||
                      std::is_same_v<R, Py_ssize_t>,
                  "the interpreter's entry points return a pointer, int, Py_ssize_t or nothing");

    static R call(A... args) noexcept {
        try {
            return F(args...);
        } catch (...) {
            if constexpr (std::is_void_v<R>) {
                reportEscaped(signatureText<F>());
            } else {
                raiseEscaped(signatureText<F>());
                if constexpr (std::is_pointer_v<R>)
                    return nullptr;
                else
                    return -1;
            }
        }
    }
};

}  // namespace detail

// A type slot, getter or setter behind the boundary, of F's own type: type.tp_repr = kv::slot<repr>().
template <auto F>
constexpr auto slot() noexcept {
    return &detail::Boundary<F>::call;
}

// A method-table function behind the boundary, of any of the interpreter's calling conventions:
// {"append", kv::method<pyAppend>(), METH_O, nullptr}. Only this form makes one: the override rule
// compares against it.
struct Method {
    PyCFunction function;
    operator PyCFunction() const noexcept { return function; }
};

template <auto F>
Method method() noexcept {
    return {reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(slot<F>()))};
}

}  // namespace kv
