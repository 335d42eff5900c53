// Owned references: every PyObject* a module keeps goes through Ref, so no path forgets a decref.
#pragma once
#include "kit/python.hpp"
#include <utility>

namespace kv {

class Ref {
public:
    Ref() noexcept = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : obj_(other.release()) {}
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~Ref() { Py_XDECREF(obj_); }

    // Takes over a new reference (nullptr allowed: an error marker stays an error marker).
    static Ref steal(PyObject* obj) noexcept { return Ref(obj); }
    // Adds a reference of our own to a borrowed one.
    static Ref borrow(PyObject* obj) noexcept {
        Py_XINCREF(obj);
        return Ref(obj);
    }

    PyObject* get() const noexcept { return obj_; }
    PyObject* release() noexcept { return std::exchange(obj_, nullptr); }
    void reset(PyObject* obj = nullptr) noexcept { Py_XDECREF(std::exchange(obj_, obj)); }
    explicit operator bool() const noexcept { return obj_ != nullptr; }

private:
    explicit Ref(PyObject* obj) noexcept : obj_(obj) {}
    PyObject* obj_ = nullptr;
};

// The result every caller of a None-returning native operation passes on.
inline PyObject* newNone() noexcept { Py_RETURN_NONE; }

}  // namespace kv
