// Python values to and from the scalar element types, with the messages of each width.
#pragma once
#include "kit/kit.hpp"

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kalvor::core_lists {

// Each conversion struct offers the same static functions, so list code can be written once
// against `C::Conversion`. `from` goes from Python to a scalar, returning false with `*target`
// unwritten when the value is refused. `toPy` and `toPyNumber` go back to Python and differ only
// for booleans, which store an 8-bit integer and reuse the integer range checks.
template <std::floating_point T>
struct FloatingConversion {
    using Value = T;
    static bool from(PyObject* value, T* target) {
        double wide;
        if (!kv::toDouble(value, wide)) return false;
        *target = static_cast<T>(wide);  // float: nearest, ties to even; overflow gives infinity
        return true;
    }
    // Widening to double is exact, so a 32-bit float shows its stored rounding: 0.1 reads back as
    // 0.10000000149011612.
    static PyObject* toPy(const T* value) { return PyFloat_FromDouble(static_cast<double>(*value)); }
    static PyObject* toPyNumber(const T* value) { return toPy(value); }
};

// The C spelling used in range messages ("value too large to convert to unsigned short").
template <class T>
struct IntegerSpelling;
// The primary template has no definition, so an integer type without a specialisation here fails
// to compile once its range message is needed.
template <> struct IntegerSpelling<std::int8_t> { static constexpr const char* name = "char"; };
template <> struct IntegerSpelling<std::uint8_t> { static constexpr const char* name = "unsigned char"; };
template <> struct IntegerSpelling<std::int16_t> { static constexpr const char* name = "short"; };
template <> struct IntegerSpelling<std::uint16_t> { static constexpr const char* name = "unsigned short"; };
template <> struct IntegerSpelling<std::int32_t> { static constexpr const char* name = "int"; };
template <> struct IntegerSpelling<std::uint32_t> { static constexpr const char* name = "unsigned int"; };
// `long` and `long long` are distinct types even at equal width, so both are spelled natively;
// adding `std::int64_t` would redefine one of them.
template <> struct IntegerSpelling<long> { static constexpr const char* name = "long"; };
template <> struct IntegerSpelling<unsigned long> { static constexpr const char* name = "unsigned long"; };
template <> struct IntegerSpelling<long long> { static constexpr const char* name = "PY_LONG_LONG"; };
template <> struct IntegerSpelling<unsigned long long> {
    static constexpr const char* name = "unsigned PY_LONG_LONG";
};

template <std::integral T>
struct IntegerConversion {
    using Value = T;

    static bool from(PyObject* value, T* target) {
        if (PyLong_Check(value)) return fromInt(value, target);
        kv::Ref integer = kv::toPyInt(value);  // floats truncate; strings and None refuse
        return integer && fromInt(integer.get(), target);
    }

    // The split by signedness matters at 64 bits: an unsigned value from 2^63 up would turn
    // negative if passed through `long long`.
    static PyObject* toPy(const T* value) {
        if constexpr (std::is_signed_v<T>)
            return PyLong_FromLongLong(static_cast<long long>(*value));
        else
            return PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(*value));
    }
    // Bound to this struct's `toPy` even when called through BooleanConversion, so a stored 5
    // comes back as 5, not True.
    static PyObject* toPyNumber(const T* value) { return toPy(value); }

private:
    static bool fromInt(PyObject* integer, T* target) {
        int overflow = 0;
        long long wide = PyLong_AsLongLongAndOverflow(integer, &overflow);
        // -1 is also a legitimate value; only a pending exception makes it a failure.
        if (wide == -1 && PyErr_Occurred()) return false;
        if constexpr (std::is_signed_v<T>) {
            if (overflow != 0) {
                PyLong_AsLongLong(integer);  // raises the interpreter's own OverflowError
                return false;
            }
            // Values below the minimum get the same message: -200 for an 8-bit element is also
            // "too large".
            if (wide < std::numeric_limits<T>::min() || wide > std::numeric_limits<T>::max()) {
                PyErr_Format(PyExc_OverflowError, "value too large to convert to %s",
                             IntegerSpelling<T>::name);
                return false;
            }
            *target = static_cast<T>(wide);
        } else {
            // The sign test comes first: every negative value gets the class's own message.
            if (overflow < 0 || (overflow == 0 && wide < 0)) {
                PyErr_Format(PyExc_OverflowError, "can't convert negative value to %s",
                             IntegerSpelling<T>::name);
                return false;
            }
            // With positive overflow `wide` is just the -1 marker, replaced below. 2^63 takes that
            // path and fits 64 bits; 2^64 raises the interpreter's own error.
            unsigned long long magnitude = static_cast<unsigned long long>(wide);
            if (overflow > 0) {
                magnitude = PyLong_AsUnsignedLongLong(integer);
                // 2^64 - 1 equals the error marker, hence the second test.
                if (magnitude == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
            }
            if (magnitude > std::numeric_limits<T>::max()) {
                PyErr_Format(PyExc_OverflowError, "value too large to convert to %s",
                             IntegerSpelling<T>::name);
                return false;
            }
            *target = static_cast<T>(magnitude);
        }
        return true;
    }
};

// Stores what the char conversion yields (5 stays 5) and reads back its truth.
struct BooleanConversion : IntegerConversion<std::int8_t> {
    // Hides the inherited version, so any non-zero element reads as True.
    static PyObject* toPy(const std::int8_t* value) { return PyBool_FromLong(*value != 0); }
};

}  // namespace kalvor::core_lists
