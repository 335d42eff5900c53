// The polyline's length, and the parameters at equal steps of arc length along it.
#pragma once
#include "kalvor/data_structures/splines/linear_spline/state.hpp"
#include "kalvor/data_structures/splines/spline_core/arguments.hpp"
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

namespace kalvor::linear_spline {

// The exact length of the polyline; the resolution only exists for the shared signature.
inline double polylineLength(LinearSplineObject* self) {
    Vector3DList* points = self->points;
    double length = bound.distanceSumOfVector3DList(points);
    // The closing segment counts even with two points: at distance 3 a cyclic spline has length 3
    // + 3 = 6. A single point adds nothing.
    if (self->base.cyclic && points->length > 1)
        length += bound.distanceVec3(points->data, points->data + points->length - 1);
    return length;
}

// Declared ahead because the two functions name each other: the Python entry calls the native one,
// which passes that entry to the override lookup.
inline double getLength(SplineObject* self, int resolution, bool skipDispatch);
inline constexpr kv::Signature<1> lengthSignature{"getLength", {"resolution"}, {"0"}};
inline PyObject* pyGetLength(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 1> given;
    int resolution;
    if (!lengthSignature.bind(args, nargs, kwnames, given) ||
        !spline_core::orDefault(given[0], 0, resolution, spline_core::toInt32))
        return nullptr;
    // Skips the override lookup, so an override that calls the inherited method gets the native
    // result instead of being called again.
    return PyFloat_FromDouble(getLength(reinterpret_cast<SplineObject*>(self), resolution, true));
}
inline double getLength(SplineObject* self, int resolution, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.getLength.get(),
                                              kv::method<pyGetLength>(), resolution))
            return spline_core::floatOrReport(*result, kv::qualified<kModule, "LinearSpline", "getLength">);
    // Reached when dispatch is skipped or the lookup yields no result; the resolution has no
    // effect here.
    return polylineLength(asLinear(self));
}

// Entry k: the parameter at which the arc length reaches k/(amount − 1) of the total, found in one
// walk over segments and targets together, in single precision with strict comparisons.
inline void placeUniformParameters(LinearSplineObject* self, float* parameters, long amount, float* lengths) {
    Vector3DList* points = self->points;
    // m counts the segments: p − 1 for an open spline, p for a cyclic one.
    long p = points->length, m = p - 1 + (self->base.cyclic ? 1 : 0);
    Vector3* data = points->data;
    for (long i = 0; i + 1 < p; ++i) lengths[i] = bound.distanceVec3(data + i, data + i + 1);
    // Only a cyclic spline has m equal to p; its closing segment takes the last entry, which is
    // otherwise never read.
    if (m == p) lengths[p - 1] = bound.distanceVec3(data + p - 1, data);
    float total = 0.0f;
    for (long i = 0; i < m; ++i) total += lengths[i];
    // A total below 0.001 counts as no length and gives zeros throughout. Without this, a total of
    // exactly zero would skip the loop below and end up with ones after the first entry.
    if (static_cast<double>(total) < 0.001) {
        std::fill_n(parameters, amount, 0.0f);
        return;
    }
    // The caller guarantees an amount of at least 2, so the divisor is never zero.
    float stepSize = total / static_cast<float>(amount - 1);
    float r = 1.0f / static_cast<float>(m);
    long c = 1;
    // The distance still to walk before target c; what a segment does not cover is carried into
    // the next one.
    float missingDistance = stepSize;
    for (long i = 0; i < m; ++i) {
        float residualDistance = lengths[i];
        // One segment can hold several targets. With lengths 1 and 3 and amount 5 the step is 1:
        // the first segment ends exactly on target 1, which the strict comparison leaves to the
        // second. That one yields (2 − 3/3)/2 = 0.5, then 0.667 and 0.833.
        while (missingDistance < residualDistance && c < amount) {
            residualDistance -= missingDistance;
            // The rest of the segment as a fraction, taken back from its end. The division is
            // sound because the loop is entered only when the segment's length is above zero.
            parameters[c++] = (static_cast<float>(i + 1) - residualDistance / lengths[i]) * r;
            missingDistance = stepSize;
        }
        missingDistance -= residualDistance;
    }
    parameters[0] = 0.0f;
    // The last target lies at the very end, where the strict comparison or rounding can leave it
    // unplaced, so whatever remains becomes 1.
    std::fill(parameters + c, parameters + amount, 1.0f);
}

inline FloatList* uniformParametersBody(LinearSplineObject* self, long amount) {
    // A negative amount gives an empty list.
    long length = std::max(amount, 0L);
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(bound.floatLists.create(length)));
    if (!created) return nullptr;
    auto* parameters = reinterpret_cast<FloatList*>(created.get());
    // Making the list can run Python code; the points are read only after it.
    long p = self->points->length;
    // An amount of 1 would make the step divide by zero, and fewer than two points have no segment
    // to measure, so the entries are all zero.
    if (amount < 2 || p < 2) {
        std::fill_n(parameters->data, length, 0.0f);
        return reinterpret_cast<FloatList*>(created.release());
    }
    // One entry per point leaves room for the closing segment. The non-throwing form turns a
    // failed allocation into a Python MemoryError.
    std::unique_ptr<float[]> lengths(new (std::nothrow) float[p]);
    if (!lengths) return (PyErr_NoMemory(), nullptr);
    placeUniformParameters(self, parameters->data, amount, lengths.get());
    return reinterpret_cast<FloatList*>(created.release());
}

inline FloatList* getUniformParameters(LinearSplineObject* self, long amount, bool skipDispatch);
inline PyObject* pyGetUniformParameters(PyObject* self, PyObject* value) {
    long amount;
    if (!spline_core::toLong(value, amount)) return nullptr;
    return reinterpret_cast<PyObject*>(getUniformParameters(asLinear(self), amount, true));
}
inline FloatList* getUniformParameters(LinearSplineObject* self, long amount, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.getUniformParameters.get(),
                                              kv::method<pyGetUniformParameters>(), amount))
            return reinterpret_cast<FloatList*>(
                kv::checkedOverrideResult(*result, bound.floatLists.type, false));
    return uniformParametersBody(self, amount);
}

}  // namespace kalvor::linear_spline
