// Python arguments of spline operations in the widths of their native forms: integers by the
// interpreter's integer conversion (floats truncate), floats narrowed to single precision.
#pragma once
#include "kit/convert.hpp"

#include <cstdint>
#include <limits>

namespace kalvor::spline_core {

inline bool toInt32(PyObject* value, int& out) {
    std::int64_t wide;
    if (!kv::toInt64(value, wide)) return false;
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
        PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C int");
        return false;
    }
    out = static_cast<int>(wide);
    return true;
}

inline bool toLong(PyObject* value, long& out) {
    std::int64_t wide;
    if (!kv::toInt64(value, wide)) return false;
    out = wide;
    return true;
}

// An optional argument: its default where it was left out.
template <class T, class Convert>
bool orDefault(PyObject* value, T fallback, T& out, Convert convert) {
    if (value == nullptr) {
        out = fallback;
        return true;
    }
    return convert(value, out);
}

}  // namespace kalvor::spline_core
