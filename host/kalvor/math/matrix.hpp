// Native contract of the outside module kalvor.math.matrix: Matrix3 / Matrix4 primitives in single
// precision. The result comes first; nothing fails. Where an operation has a Matrix3 and a Matrix4
// form, both are published under the one name and a binder takes the form of its declaration.
//
// Rotations are right-handed; an Euler3 of order code c (see conversion.hpp) turns about the order's
// first axis first, so order 0 (XYZ) is Rz·Ry·Rx. An unknown order code is taken as 0.
// Compositions: setComposedMatrix is T·R·S (scale first, then rotation, then translation).
#pragma once
#include "kalvor/math/types.hpp"

namespace kalvor::matrix {

inline constexpr char kModule[] = "kalvor.math.matrix";

template <class Matrix>
using SetIdentity = void(Matrix* m);                                       // setIdentityMatrix (Matrix4)
using MultMatrix4 = void(Matrix4* t, Matrix4* a, Matrix4* b);              // multMatrix4: t = a·b
using MultMatrix3Parts = void(Matrix4* t, Matrix4* a, Matrix4* b, int keepFirst);
using Mult3xMatrixReversed = void(Matrix3* t, Matrix3* a, Matrix3* b, Matrix3* c);  // t = c·b·a
using ConvertMatrix3ToMatrix4 = void(Matrix4* t, Matrix3* m);
using SetScaleMatrix = void(Matrix4* m, Vector3* scale);
using SetShiftMatrix = void(Matrix4* m, Vector3* translation);
template <class Matrix>
using SetRotation = void(Matrix* m, Euler3* rotation);                     // setRotationMatrix
template <class Matrix>
using SetAxisRotation = void(Matrix* m, float angle);                      // setRotation{X,Y,Z}Matrix
using TransformVec3 = void(Vector3* target, Vector3* v, Matrix4* m);       // transformVec3As{Direction,Point}
template <class Matrix>
using TransformVec3InPlace = void(Vector3* v, Matrix* m);                  // transformVec3As{Direction,Point}_InPlace
template <class Matrix>
using NormalizeMatrix3x3Part = void(Matrix* t, Matrix* m);                 // normalizeMatrix_3x3_Part
using SetComposedMatrix = void(Matrix4* t, Vector3* translation, Euler3* rotation, Vector3* scale);

// Forms published: setIdentityMatrix, multMatrix4, multMatrix3Parts, mult3xMatrix_Reversed,
// convertMatrix3ToMatrix4, setScaleMatrix, setShiftMatrix, transformVec3AsDirection,
// transformVec3AsPoint, transformVec3AsPoint_InPlace, setComposedMatrix: one form each (Matrix4,
// or Matrix3 for mult3xMatrix_Reversed). setRotationMatrix, setRotationXMatrix,
// setRotationYMatrix, setRotationZMatrix, transformVec3AsDirection_InPlace,
// normalizeMatrix_3x3_Part: a Matrix3 and a Matrix4 form. normalizeMatrix_3x3_Part copies the rest
// of a Matrix4 unchanged and leaves a zero axis zero.

}  // namespace kalvor::matrix
