// Argument conversions that follow the interpreter: the index protocol for sizes and indices, the
// truncating integer conversion for plain 64-bit arguments, and single-precision narrowing.
#pragma once
#include "kit/errors.hpp"
#include "kit/ref.hpp"
#include <cstdint>

namespace kv {

// Sizes and list indices: only true integers (the index protocol), so a float is a TypeError.
inline bool toIndex(PyObject* value, Py_ssize_t& out) {
    Py_ssize_t result = PyNumber_AsSsize_t(value, PyExc_OverflowError);
    if (result == -1 && PyErr_Occurred()) return false;
    out = result;
    return true;
}

// The integer conversion of plain integer arguments: an int as it is, otherwise the type's own
// conversion to int (floats truncate toward zero), otherwise "an integer is required".
inline Ref toPyInt(PyObject* value) {
    if (PyLong_Check(value)) return Ref::borrow(value);
    PyNumberMethods* number = Py_TYPE(value)->tp_as_number;
    if (number == nullptr || number->nb_int == nullptr) {
        raiseIntegerRequired();
        return Ref();
    }
    Ref result = Ref::steal(number->nb_int(value));
    if (result && !PyLong_Check(result.get())) {
        PyErr_Format(PyExc_TypeError, "__int__ returned non-int (type %.200s)",
                     Py_TYPE(result.get())->tp_name);
        return Ref();
    }
    return result;
}

inline bool toInt64(PyObject* value, std::int64_t& out) {
    if (PyLong_CheckExact(value)) {
        long long result = PyLong_AsLongLong(value);
        if (result == -1 && PyErr_Occurred()) return false;
        out = result;
        return true;
    }
    Ref integer = toPyInt(value);
    if (!integer) return false;
    long long result = PyLong_AsLongLong(integer.get());
    if (result == -1 && PyErr_Occurred()) return false;
    out = result;
    return true;
}

// Plain 32-bit integer arguments (a C int): the conversion of toInt64, then OverflowError outside
// the range, with the interpreter's message.
inline bool toInt32(PyObject* value, int& out) {
    std::int64_t wide;
    if (!toInt64(value, wide)) return false;
    if (wide < INT32_MIN || wide > INT32_MAX) {
        PyErr_SetString(PyExc_OverflowError, "value too large to convert to int");
        return false;
    }
    out = static_cast<int>(wide);
    return true;
}

inline bool toDouble(PyObject* value, double& out) {
    double result = PyFloat_CheckExact(value) ? PyFloat_AS_DOUBLE(value) : PyFloat_AsDouble(value);
    if (result == -1.0 && PyErr_Occurred()) return false;
    out = result;
    return true;
}

// Round to nearest, ties to even; beyond the float range an infinity of the same sign.
constexpr float narrowToFloat(double value) noexcept { return static_cast<float>(value); }

inline bool toFloat(PyObject* value, float& out) {
    double wide;
    if (!toDouble(value, wide)) return false;
    out = narrowToFloat(wide);
    return true;
}

inline bool toTruth(PyObject* value, bool& out) {
    int result = PyObject_IsTrue(value);
    if (result < 0) return false;
    out = result != 0;
    return true;
}

}  // namespace kv
