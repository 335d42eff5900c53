// The checked entry points of projection and trimming, around each kind's native bodies.
#pragma once
#include "kalvor/data_structures/splines/spline_core/arguments.hpp"
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"
#include "kalvor/data_structures/splines/spline_core/state.hpp"

#include <algorithm>

namespace kalvor::spline_core {

// The point as a Vector3, on an evaluable spline only; false with an exception set otherwise.
inline bool projectionPoint(SplineObject* self, PyObject* value, Vector3& point) {
    // Evaluability comes first, so an unusable spline raises its own error even when the point is
    // malformed too.
    if (!self->table->isEvaluable(self, false)) return (raiseNotEvaluable(), false);
    point = bound.toVector3(value);
    // toVector3 returns a vector by value and can't signal failure through it, so the error
    // indicator is the only sign. No exception may be pending on entry, or a good point would be
    // refused.
    return !PyErr_Occurred();
}

inline PyObject* projectBody(SplineObject* self, PyObject* value) {
    Vector3 point;
    if (!projectionPoint(self, value, point)) return nullptr;
    // The kind's result is returned as it is; projectExtendedBody reads the same result as a float
    // parameter.
    return self->table->project_LowLevel(self, &point);
}

// The factor u counts multiples of the direction, not units of distance: with direction (2, 0, 0),
// u = 0.5 moves one unit along x.
inline Vector3 along(const Vector3& start, float u, const Vector3& direction) {
    return {start.x + u * direction.x, start.y + u * direction.y, start.z + u * direction.z};
}

// An open spline continues straight along its end tangents: a point beyond an end projects onto
// that line when it is strictly nearer there. Ties keep the point on the spline.
inline void extendBeyondEnds(SplineObject* self, Vector3& point, Vector3& position, Vector3& tangent) {
    const SplineTable* t = self->table;
    // Squared distances are compared throughout; they order points as the distances do. The point
    // already found on the spline sets the value to beat.
    float smallest = bound.distanceSquaredVec3(&point, &position);
    Vector3 startPoint{}, endPoint{}, startTangent{}, endTangent{};
    t->evaluate_LowLevel(self, 0.0f, &startPoint);
    t->evaluate_LowLevel(self, 1.0f, &endPoint);
    t->evaluateTangent_LowLevel(self, 0.0f, &startTangent);
    t->evaluateTangent_LowLevel(self, 1.0f, &endTangent);
    float s = bound.findNearestLineParameter(&startPoint, &startTangent, &point);
    // The start tangent points into the spline, so only negative parameters lie beyond the start.
    // For a start at the origin with tangent (1, 0, 0) and the point (-2, 1, 0), s is -2 and the
    // candidate (-2, 0, 0) has squared distance 1, against 5 from the start itself.
    if (s < 0.0f) {
        Vector3 candidate = along(startPoint, s, startTangent);
        float distance = bound.distanceSquaredVec3(&point, &candidate);
        if (distance < smallest) {
            position = candidate;
            tangent = startTangent;
            // Lowering the bound makes the line at the other end compete with this candidate too,
            // so the nearest of all three wins.
            smallest = distance;
        }
    }
    float e = bound.findNearestLineParameter(&endPoint, &endTangent, &point);
    // Mirrored at the end: its tangent points out of the spline, so the extension lies at positive
    // parameters.
    if (e > 0.0f) {
        Vector3 candidate = along(endPoint, e, endTangent);
        if (bound.distanceSquaredVec3(&point, &candidate) < smallest) {
            position = candidate;
            tangent = endTangent;
        }
    }
}

inline PyObject* projectExtendedBody(SplineObject* self, PyObject* value) {
    Vector3 point;
    if (!projectionPoint(self, value, point)) return nullptr;
    kv::Ref projected = kv::Ref::steal(self->table->project_LowLevel(self, &point));
    if (!projected) return nullptr;
    double wide = PyFloat_AsDouble(projected.get());
    // -1.0 is also what PyFloat_AsDouble returns on failure, so only the error indicator settles
    // which it is.
    if (wide == -1.0 && PyErr_Occurred()) return nullptr;
    float parameter = kv::narrowToFloat(wide);
    Vector3 position{}, tangent{};
    self->table->evaluate_LowLevel(self, parameter, &position);
    self->table->evaluateTangent_LowLevel(self, parameter, &tangent);
    // A cyclic spline has no ends to extend, and keeps the point found on it.
    if (!self->cyclic) extendBeyondEnds(self, point, position, tangent);
    kv::Ref first = kv::Ref::steal(bound.toPyVector3(&position));
    if (!first) return nullptr;
    kv::Ref second = kv::Ref::steal(bound.toPyVector3(&tangent));
    if (!second) return nullptr;
    // PyTuple_Pack takes references of its own, so the two held here are still released on return.
    return PyTuple_Pack(2, first.get(), second.get());
}

// A NaN would pass the range test and reach the body as a reversed pair; the segment lookup
// reads it as the end of the spline, and so does this.
inline float orEnd(float t) { return t == t ? t : 1.0f; }

inline PyObject* trimmedCopyBody(SplineObject* self, float start, float end) {
    if (!self->table->isEvaluable(self, false)) return raiseNotEvaluable();
    if (start < 0.0f || end < 0.0f || start > 1.0f || end > 1.0f)
        return kv::raise(PyExc_ValueError, "start and end have to be between 0 and 1");
    // Replaced after the range test and before the ordering, since std::min and std::max give no
    // usable order with a NaN. A NaN start with end 0.3 becomes the pair 0.3 and 1.
    start = orEnd(start);
    end = orEnd(end);
    // The kind's body receives an ordered pair: start 0.8 and end 0.2 are trimmed as 0.2 to 0.8.
    return self->table->getTrimmedCopy_LowLevel(self, std::min(start, end), std::max(start, end));
}

inline PyObject* project(SplineObject* self, PyObject* point, bool skipDispatch);
inline PyObject* pyProject(PyObject* self, PyObject* point) { return project(asSpline(self), point, true); }
// A null from the override is returned as it is, with its exception; projectBody runs only when no
// override was found or dispatch is skipped.
inline PyObject* project(SplineObject* self, PyObject* point, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result =
                kv::runOverride(self->object(), names.project.get(), kv::method<pyProject>(), point))
            return *result;
    return projectBody(self, point);
}

inline PyObject* projectExtended(SplineObject* self, PyObject* point, bool skipDispatch);
inline PyObject* pyProjectExtended(PyObject* self, PyObject* point) {
    return projectExtended(asSpline(self), point, true);
}
// Dispatches on its own name only. The body calls project_LowLevel directly, so a Python override
// of project does not change what this returns.
inline PyObject* projectExtended(SplineObject* self, PyObject* point, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverride(self->object(), names.projectExtended.get(),
                                          kv::method<pyProjectExtended>(), point))
            return *result;
    return projectExtendedBody(self, point);
}

inline PyObject* getTrimmedCopy(SplineObject* self, float start, float end, bool skipDispatch);

inline constexpr kv::Signature<2> trimmedCopySignature{"getTrimmedCopy", {"start", "end"}, {"0", "1"}};
inline PyObject* pyGetTrimmedCopy(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    float start, end;
    // With both arguments left out the range is 0 to 1, the whole spline.
    if (!trimmedCopySignature.bind(args, nargs, kwnames, given) ||
        !orDefault(given[0], 0.0f, start, kv::toFloat) || !orDefault(given[1], 1.0f, end, kv::toFloat))
        return nullptr;
    return getTrimmedCopy(asSpline(self), start, end, true);
}

inline PyObject* getTrimmedCopy(SplineObject* self, float start, float end, bool skipDispatch) {
    // The override receives start and end as the caller gave them; the range test and the ordering
    // belong to trimmedCopyBody and don't apply to it.
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.getTrimmedCopy.get(),
                                              kv::method<pyGetTrimmedCopy>(), start, end))
            return *result;
    return trimmedCopyBody(self, start, end);
}

}  // namespace kalvor::spline_core
