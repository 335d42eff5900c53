// The parameter of the nearest point on the polyline.
#pragma once
#include "kalvor/data_structures/splines/linear_spline/state.hpp"

#include <limits>

namespace kalvor::linear_spline {

// The parameter of the nearest point, single precision throughout; the best distance is replaced
// only when strictly smaller, so ties keep the earlier segment. Safe for any point count.
inline PyObject* project_LowLevel(SplineObject* spline, Vector3* point) {
    LinearSplineObject* self = asLinear(spline);
    auto n = static_cast<int>(self->points->length);
    int segments = static_cast<int>(static_cast<unsigned>(n) - 1u + (self->base.cyclic ? 1u : 0u));
    if (segments <= 0 || n <= 0) return PyFloat_FromDouble(0.0);
    Vector3* data = self->points->data;
    float bestDistance = std::numeric_limits<float>::infinity(), bestParameter = 0.0f;
    for (int i = 0; i < segments; ++i) {
        Vector3* p0 = data + i;
        Vector3* p1 = data + (i + 1) % n;
        Vector3 direction, nearest;
        bound.subVec3(&direction, p1, p0);
        float u = bound.findNearestLineParameter(p0, &direction, point);
        if (u < 0.0f)
            u = 0.0f;
        else if (u > 1.0f)
            u = 1.0f;
        bound.mixVec3(&nearest, p0, p1, u);
        float distance = bound.distanceSquaredVec3(point, &nearest);
        if (bestDistance > distance) {
            bestDistance = distance;
            bestParameter = (u + static_cast<float>(i)) / static_cast<float>(segments);
        }
    }
    return PyFloat_FromDouble(bestParameter);
}

}  // namespace kalvor::linear_spline
