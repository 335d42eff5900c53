// kalvor.algorithms.lists.shuffle: a seeded random order of a list's elements, for Python lists,
// typed lists (in place) and polygon lists. It publishes Python functions only; the seed reduction
// below is shared with kalvor.algorithms.lists.sample.
#pragma once
#include "kit/kit.hpp"

#include <cmath>

namespace kalvor::shuffle {

inline constexpr char kModule[] = "kalvor.algorithms.lists.shuffle";

inline constexpr long long kSeedModulus = 2147483647;  // 2^31 - 1

// (seed × factor) mod (2^31 − 1) with the floor modulo: exactly for integers of any size, in double
// precision and then truncated for floats. Other values are refused rather than multiplied (a str
// would be repeated); NaN and infinite products have no integer part. The result is in [0, 2^31 − 1].
inline bool reduceSeed(PyObject* seed, long long factor, int& out) {
    if (PyFloat_Check(seed)) {
        const double value = PyFloat_AS_DOUBLE(seed);
        if (std::isnan(value))
            return kv::raise(PyExc_ValueError, "cannot convert float NaN to integer") != nullptr;
        const double product = value * static_cast<double>(factor);
        if (std::isinf(product))
            return kv::raise(PyExc_OverflowError, "cannot convert float infinity to integer") != nullptr;
        double reduced = std::fmod(product, static_cast<double>(kSeedModulus));
        if (reduced < 0) reduced += static_cast<double>(kSeedModulus);
        out = static_cast<int>(reduced);
        return true;
    }
    if (!PyLong_Check(seed) && !PyIndex_Check(seed))
        return kv::raise(PyExc_TypeError, "seed has to be an integer or a float, not %.200s",
                         Py_TYPE(seed)->tp_name) != nullptr;
    kv::Ref integer = kv::Ref::steal(PyNumber_Index(seed));
    if (!integer) return false;
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(integer.get(), &overflow);
    if (value == -1 && PyErr_Occurred()) return false;
    if (overflow != 0) {
        kv::Ref modulus = kv::Ref::steal(PyLong_FromLongLong(kSeedModulus));
        kv::Ref remainder =
            kv::Ref::steal(modulus ? PyNumber_Remainder(integer.get(), modulus.get()) : nullptr);
        if (!remainder) return false;
        value = PyLong_AsLongLong(remainder.get());
    }
    long long reduced = value % kSeedModulus;
    if (reduced < 0) reduced += kSeedModulus;
    out = static_cast<int>(reduced * factor % kSeedModulus);  // below 2^31 · 2^32: no overflow
    return true;
}

}  // namespace kalvor::shuffle
