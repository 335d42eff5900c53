// Binding fastcall arguments to parameters with the interpreter's own argument-binding messages.
// Hot methods use METH_O / METH_NOARGS; everything with keywords goes through Signature.
// The same declaration gives the function's text signature (text_signature.hpp), so what
// inspect.signature shows cannot drift from what binds.
#pragma once
#include "kit/python.hpp"
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

template <std::size_t N>
class Signature {
public:
    // `required` leading parameters must be given; the others default to nullptr in `out`.
    constexpr Signature(const char* function, std::array<const char*, N> names, std::size_t required)
        : function_(function), names_(names), required_(required) {}

    // The last M parameters are optional, each shown with the default the function applies when it
    // is not given, as Python source: {"transform", {"matrix", "ignoreTranslation"}, {"False"}}.
    template <std::size_t M>
    constexpr Signature(const char* function, std::array<const char*, N> names,
                        const char* const (&defaults)[M])
        : function_(function), names_(names), required_(N - M) {
        static_assert(M <= N, "more defaults than parameters");
        for (std::size_t i = 0; i < M; ++i) defaults_[N - M + i] = defaults[i];
    }

    // The text signature shows every parameter keyword-only; the function refuses positional
    // arguments itself, in its own words.
    constexpr Signature keywordOnly() const {
        Signature copy = *this;
        copy.keywordOnly_ = true;
        return copy;
    }

    // The same parameters under another function's name, for classes sharing a constructor.
    constexpr Signature renamed(const char* function) const {
        Signature copy = *this;
        copy.function_ = function;
        return copy;
    }

    constexpr std::string_view function() const { return function_; }
    constexpr bool isKeywordOnly() const { return keywordOnly_; }
    constexpr std::size_t size() const { return N; }
    constexpr const char* name(std::size_t i) const { return names_[i]; }
    constexpr std::size_t required() const { return required_; }
    // An optional parameter's default as Python source; null for a required one.
    constexpr const char* defaultText(std::size_t i) const { return defaults_[i]; }

    bool bind(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
              std::array<PyObject*, N>& out) const {
        out.fill(nullptr);
        if (static_cast<std::size_t>(nargs) > N) return tooManyPositional(nargs);
        for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
        if (kwnames != nullptr)
            for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(kwnames); ++k)
                if (!bindKeyword(PyTuple_GET_ITEM(kwnames, k), args[nargs + k], out)) return false;
        return checkRequired(out);
    }

    // The tuple-and-dict form that constructors (tp_new, tp_init) receive.
    bool bind(PyObject* args, PyObject* kwargs, std::array<PyObject*, N>& out) const {
        out.fill(nullptr);
        Py_ssize_t nargs = PyTuple_GET_SIZE(args);
        if (static_cast<std::size_t>(nargs) > N) return tooManyPositional(nargs);
        for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = PyTuple_GET_ITEM(args, i);
        if (kwargs != nullptr) {
            Py_ssize_t pos = 0;
            PyObject* key;
            PyObject* value;
            while (PyDict_Next(kwargs, &pos, &key, &value)) {
                if (!PyUnicode_Check(key)) {
                    PyErr_Format(PyExc_TypeError, "%s() keywords must be strings", function_);
                    return false;
                }
                if (!bindKeyword(key, value, out)) return false;
            }
        }
        return checkRequired(out);
    }

private:
    bool bindKeyword(PyObject* key, PyObject* value, std::array<PyObject*, N>& out) const {
        std::size_t slot = find(key);
        if (slot == N) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function_, key);
            return false;
        }
        if (out[slot] != nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", function_,
                         names_[slot]);
            return false;
        }
        out[slot] = value;
        return true;
    }

    std::size_t find(PyObject* key) const {
        for (std::size_t i = 0; i < N; ++i)
            if (PyUnicode_CompareWithASCIIString(key, names_[i]) == 0) return i;
        return N;
    }

    bool tooManyPositional(Py_ssize_t given) const {
        const char* verb = given == 1 ? "was" : "were";
        if (required_ == N)
            PyErr_Format(PyExc_TypeError, "%s() takes %zu positional argument%s but %zd %s given",
                         function_, N, N == 1 ? "" : "s", given, verb);
        else
            PyErr_Format(PyExc_TypeError,
                         "%s() takes from %zu to %zu positional arguments but %zd %s given", function_,
                         required_, N, given, verb);
        return false;
    }

    bool checkRequired(const std::array<PyObject*, N>& out) const {
        std::size_t missing = 0;
        for (std::size_t i = 0; i < required_; ++i) missing += out[i] == nullptr;
        if (missing == 0) return true;
        // "missing 2 required positional arguments: 'a' and 'b'", as the interpreter words it.
        std::string list;
        std::size_t seen = 0;
        for (std::size_t i = 0; i < required_; ++i) {
            if (out[i] != nullptr) continue;
            if (seen > 0) list += missing == 2 ? " and " : (seen + 1 == missing ? ", and " : ", ");
            list += '\'';
            list += names_[i];
            list += '\'';
            ++seen;
        }
        PyErr_Format(PyExc_TypeError, "%s() missing %zu required positional argument%s: %s",
                     function_, missing, missing == 1 ? "" : "s", list.c_str());
        return false;
    }

    const char* function_;
    std::array<const char*, N> names_;
    std::size_t required_;
    std::array<const char*, N> defaults_{};
    bool keywordOnly_ = false;
};

// Functions that take no keywords at all.
inline bool noKeywords(const char* function, PyObject* kwnames) {
    if (kwnames == nullptr || PyTuple_GET_SIZE(kwnames) == 0) return true;
    PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function,
                 PyTuple_GET_ITEM(kwnames, 0));
    return false;
}

}  // namespace kv
