// Native contract of the outside module kalvor.math.vector: Vector3 primitives in single precision.
// The result pointer comes first; nothing fails and nothing keeps state. A zero vector normalises to
// the zero vector (and so does a zero vector brought to a length). projectVec3, reflectVec3 and
// normalizeLengthVec3 answer as the host's Vector.project, reflect and normalized() * length do,
// zero and too short vectors included: projecting onto a zero vector gives no number.
#pragma once
#include "kalvor/math/types.hpp"

namespace kalvor::vector {

inline constexpr char kModule[] = "kalvor.math.vector";

// addVec3, subVec3, multVec3, divideVec3, crossVec3, projectVec3, reflectVec3, snapVec3
using DoubleVectorFunction = void(Vector3* result, Vector3* a, Vector3* b);
// absoluteVec3, normalizeVec3
using SingleVectorFunction = void(Vector3* result, Vector3* a);
// normalizeLengthVec3 (length), scaleVec3 (factor)
using VectorFloatFunction = void(Vector3* result, Vector3* a, float b);
// mixVec3: a·(1 − factor) + b·factor
using MixFunction = void(Vector3* result, Vector3* a, Vector3* b, float factor);
// lengthVec3
using LengthFunction = float(Vector3* v);
// distanceVec3, distanceSquaredVec3
using DistanceFunction = float(Vector3* a, Vector3* b);
// normalizeVec3_InPlace
using InPlaceFunction = void(Vector3* v);

}  // namespace kalvor::vector
