// Native contract of the outside module kalvor.math.geometry: point, line and plane relations.
#pragma once
#include "kalvor/math/types.hpp"

namespace kalvor::geometry {

inline constexpr char kModule[] = "kalvor.math.geometry";

// (point − planePoint) · unitNormal, in double precision: positive on the normal's side.
using SignedDistancePointToPlane = double(Vector3* planePoint, Vector3* unitNormal, Vector3* point);
// The u of the foot of the perpendicular from point onto lineStart + u·lineDirection, unclamped;
// 0 for a zero direction, where every u is the same point.
using FindNearestLineParameter = float(Vector3* lineStart, Vector3* lineDirection, Vector3* point);

}  // namespace kalvor::geometry
