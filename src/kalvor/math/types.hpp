// The math value structs shared by every module, laid out as the native interfaces fix them.
#pragma once
#include "kit/declaration.hpp"

#include <cstdint>

namespace kalvor {

struct Vector3 {
    float x, y, z;
};

// Row after row: aIJ is row I, column J. Vectors are columns; the translation is a14, a24, a34.
struct Matrix3 {
    float a11, a12, a13;
    float a21, a22, a23;
    float a31, a32, a33;
};

struct Matrix4 {
    float a11, a12, a13, a14;
    float a21, a22, a23, a24;
    float a31, a32, a33, a34;
    float a41, a42, a43, a44;
};

// order 0 is XYZ (the matrix is Rz·Ry·Rx); the other codes are the conversion module's.
struct Euler3 {
    float x, y, z;
    std::int8_t order;
};

struct Quaternion {
    float w, x, y, z;
};

static_assert(sizeof(Vector3) == 12 && sizeof(Matrix4) == 64 && sizeof(Matrix3) == 36);
static_assert(sizeof(Euler3) == 16 && sizeof(Quaternion) == 16);

}  // namespace kalvor

namespace kv {
KV_C_NAME(kalvor::Vector3, "Vector3");
KV_C_NAME(kalvor::Matrix3, "Matrix3");
KV_C_NAME(kalvor::Matrix4, "Matrix4");
KV_C_NAME(kalvor::Euler3, "Euler3");
KV_C_NAME(kalvor::Quaternion, "Quaternion");
}  // namespace kv
