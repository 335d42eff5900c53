// Native contract of kalvor.math.list_math: whole vector and matrix sequences, in single precision.
// Published under these names with these declarations; none fails, except that transformVector3DList
// reports a matrix it cannot convert through the unraisable-error hook and leaves the vectors as
// they were.
//
//   distanceSumOfVector3DList  the summed distances of consecutive vectors, accumulated in double
//   mixVec3Arrays              target[i] = a[i]·(1 − factor) + b[i]·factor for i < arrayLength
//   reduceMatrix4x4List        target = M0·M1·…·M(n−1), or M(n−1)·…·M0 when reversed; n = 0 gives
//                              the identity; target must not be one of the matrices
//   transformVector3DList      every vector in place as a point, or as a direction when
//                              ignoreTranslation is nonzero
#pragma once
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/math/types.hpp"

namespace kalvor::list_math {

inline constexpr char kModule[] = "kalvor.math.list_math";

using core_lists::Vector3DList;

using DistanceSumOfVector3DList = double(Vector3DList* vectors);
using MixVec3Arrays = void(Vector3* target, Vector3* a, Vector3* b, long arrayLength, float factor);
using ReduceMatrix4x4List = void(Matrix4* matrices, unsigned long amount, Matrix4* target, int reversed);
using TransformVector3DList = void(Vector3DList* vectors, PyObject* matrix, int ignoreTranslation);

}  // namespace kalvor::list_math
