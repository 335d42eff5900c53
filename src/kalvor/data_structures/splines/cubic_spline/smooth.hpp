// Smooth handles from the points alone, in single precision: the per-point rule and the pass over
// a spline.
#pragma once
#include "kalvor/data_structures/splines/cubic_spline/state.hpp"
#include "kalvor/data_structures/splines/spline_core/arguments.hpp"

#include <array>

namespace kalvor::cubic_spline {

// Both handles on the line through the point along the difference of the unit directions to the
// next and to the previous point; each at `strength` times the distance to the neighbour on its
// side. A neighbour on the point (or a NaN length) puts both handles on the point.
inline void calculateSmoothControlPoints(Vector3* point, Vector3* left, Vector3* right, float strength,
                                         Vector3* leftHandle, Vector3* rightHandle) {
    Vector3 vecLeft, vecRight, origin = *point;
    bound.subVec3(&vecLeft, left, point);
    bound.subVec3(&vecRight, right, point);
    float lenLeft = bound.lengthVec3(&vecLeft), lenRight = bound.lengthVec3(&vecRight);
    if (!(lenLeft > 0.0f && lenRight > 0.0f)) {
        *leftHandle = origin;
        *rightHandle = origin;
        return;
    }
    float factor = lenLeft / lenRight;
    Vector3 direction{vecRight.x * factor - vecLeft.x, vecRight.y * factor - vecLeft.y,
                      vecRight.z * factor - vecLeft.z};
    bound.normalizeVec3_InPlace(&direction);
    float l = lenLeft * strength, r = lenRight * strength;
    *leftHandle = {origin.x - l * direction.x, origin.y - l * direction.y, origin.z - l * direction.z};
    *rightHandle = {origin.x + r * direction.x, origin.y + r * direction.y, origin.z + r * direction.z};
}

// One pass over the buffers; nothing in it runs Python code, so they stay where they are.
inline void smoothHandlesBody(CubicSplineObject* self, float strength) {
    long n = self->points->length;
    Vector3* p = self->points->data;
    Vector3* l = self->leftHandles->data;
    Vector3* r = self->rightHandles->data;
    for (long i = 1; i + 1 < n; ++i)
        calculateSmoothControlPoints(p + i, p + i - 1, p + i + 1, strength, l + i, r + i);
    if (self->base.cyclic) {
        calculateSmoothControlPoints(p, p + n - 1, p + 1, strength, l, r);
        calculateSmoothControlPoints(p + n - 1, p + n - 2, p, strength, l + n - 1, r + n - 1);
    } else {
        l[0] = r[0] = p[0];
        l[n - 1] = r[n - 1] = p[n - 1];
    }
}

inline PyObject* calculateSmoothHandles(CubicSplineObject* self, float strength, bool skipDispatch);

inline constexpr kv::Signature<1> smoothHandlesSignature{"calculateSmoothHandles", {"strength"}, {"0.0"}};
inline PyObject* pyCalculateSmoothHandles(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                          PyObject* kwnames) {
    std::array<PyObject*, 1> given;
    float strength;
    if (!smoothHandlesSignature.bind(args, nargs, kwnames, given) ||
        !spline_core::orDefault(given[0], kDefaultStrength, strength, kv::toFloat))
        return nullptr;
    return calculateSmoothHandles(asCubic(self), strength, true);
}

// Without two points nothing is written and the uniform table stays.
inline PyObject* calculateSmoothHandles(CubicSplineObject* self, float strength, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.calculateSmoothHandles.get(),
                                              kv::method<pyCalculateSmoothHandles>(), strength))
            return *result;
    long n = self->points->length;
    if (n <= 1) return kv::newNone();
    if (self->leftHandles->length != n || self->rightHandles->length != n)
        return kv::raise(PyExc_ValueError, "list lengths have to be equal");
    smoothHandlesBody(self, strength);
    markChanged(self);
    return kv::newNone();
}

}  // namespace kalvor::cubic_spline
