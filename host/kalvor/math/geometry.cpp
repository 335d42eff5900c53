// Stand-in for the add-on's kalvor.math.geometry: distances of points to planes and lines.
#include "kalvor/math/geometry.hpp"

#include "kit/kit.hpp"

namespace kalvor::geometry {
namespace {

// Each point coordinate is widened before the subtraction, so differences and products are
// computed in double. The result is a distance only for a normal of length 1; one of length 2
// would double it.
double signedDistancePointToPlane_Normalized(Vector3* planePoint, Vector3* unitNormal, Vector3* point) {
    return (double{point->x} - planePoint->x) * unitNormal->x +
           (double{point->y} - planePoint->y) * unitNormal->y +
           (double{point->z} - planePoint->z) * unitNormal->z;
}

// For a line from the origin along (2, 0, 0) and the point (3, 5, 0), `along` is 6 and `squared`
// is 4, giving 1.5.
float findNearestLineParameter(Vector3* lineStart, Vector3* lineDirection, Vector3* point) {
    const Vector3& d = *lineDirection;
    float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    // Also catches directions so short that their squares underflow to zero, which would otherwise
    // divide by zero.
    if (squared == 0.0f) return 0.0f;
    float along = (point->x - lineStart->x) * d.x + (point->y - lineStart->y) * d.y +
                  (point->z - lineStart->z) * d.z;
    return along / squared;
}

bool startUp(PyObject* module) {
    kv::Exports e(module);
    return e.function<SignedDistancePointToPlane>("signedDistancePointToPlane_Normalized",
                                                  signedDistancePointToPlane_Normalized) &&
           e.function<FindNearestLineParameter>("findNearestLineParameter", findNearestLineParameter);
}

}  // namespace
}  // namespace kalvor::geometry

KV_MODULE(geometry, kalvor::geometry)
