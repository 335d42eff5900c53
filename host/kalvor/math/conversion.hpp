// Native contract of the outside module kalvor.math.conversion: host math objects to and from the
// shared structs. Setters write every field or return the error marker; makers return new objects.
//
// Accepted values: the host's mathutils objects (Vector, Euler, Matrix, Quaternion) and plain
// sequences of numbers of the right shape (3 for Vector3 and Euler3, 4 rows of 4 for Matrix4,
// 4 for Quaternion with w first). A plain sequence becomes an Euler3 of order 0.
//
// Euler order codes, each the host's order string: the rotation of "ABC" is R_C·R_B·R_A, so the
// first letter's axis turns first.
//   0 "XYZ"   1 "XZY"   2 "YXZ"   3 "YZX"   4 "ZXY"   5 "ZYX"
#pragma once
#include "kalvor/math/types.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kalvor::conversion {

inline constexpr char kModule[] = "kalvor.math.conversion";

// (target, value) -> a new reference to None after writing the whole target, or the error marker.
template <class Struct>
using Setter = PyObject*(Struct* target, PyObject* value);
// (value) -> a new host object for it, or the error marker.
template <class Struct>
using Maker = PyObject*(Struct* value);
// (value) -> the struct by value; on failure a zero struct with the error left pending, so the
// caller tests PyErr_Occurred() right after the call.
template <class Struct>
using ByValue = Struct(PyObject* value);

// The order strings by code; the axes of each, in the order they turn.
inline constexpr std::array<std::string_view, 6> kEulerOrders{"XYZ", "XZY", "YXZ",
                                                              "YZX", "ZXY", "ZYX"};

// The code of an order string, or -1 when it is none of the six.
constexpr int eulerOrderCode(std::string_view order) {
    for (std::size_t i = 0; i < kEulerOrders.size(); ++i)
        if (kEulerOrders[i] == order) return static_cast<int>(i);
    return -1;
}

// Axis index (0 x, 1 y, 2 z) turning at step 0, 1 or 2 for an order code in 0..5.
constexpr int eulerAxis(int code, int step) { return kEulerOrders[code][step] - 'X'; }

}  // namespace kalvor::conversion
