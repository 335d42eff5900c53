// The overridable operations that change or copy a whole spline: copy, isEvaluable and transform;
// and appendPoint. Each holds the point list it works on: an override or the list's own method may
// replace the spline's points mid-call.
#pragma once
#include "kalvor/data_structures/splines/linear_spline/state.hpp"
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"

namespace kalvor::linear_spline {

// Copies, tests and changes a polyline through its point list, and serves both native and Python
// callers. copy, isEvaluable and transform come in pairs: the native function first tries a Python
// override when skipDispatch is false, and the Python entry passes true, so an override that calls
// the base method is not sent back to itself. The native function is declared ahead because each
// of the pair names the other. transform and appendPoint end with markChanged, so that nothing
// derived from the old points stays in use.
inline PyObject* copyLinear(LinearSplineObject* self, bool skipDispatch);
inline PyObject* pyCopy(PyObject* self, PyObject*) { return copyLinear(asLinear(self), true); }
inline PyObject* copyLinear(LinearSplineObject* self, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverride(self->object(), names.copy.get(), kv::method<pyCopy>()))
            return kv::checkedOverrideResult(*result, &linearSplineType, true);
    kv::Ref points = kv::Ref::borrow(self->points->object());
    kv::Ref copied = kv::Ref::steal(self->points->table()->copy(self->points, false));
    if (!copied) return nullptr;
    // Calls LinearSpline itself, not the type of self, so without an override a subclass instance
    // is copied to a plain LinearSpline. Only the points and the cyclic flag are handed over; the
    // uniform table is not.
    return PyObject_CallFunctionObjArgs(kv::asObject(&linearSplineType), copied.get(),
                                        self->base.cyclic ? Py_True : Py_False, nullptr);
}
inline PyObject* copy(SplineObject* self, bool skipDispatch) {
    return copyLinear(asLinear(self), skipDispatch);
}

inline bool isEvaluable(SplineObject* self, bool skipDispatch);
inline PyObject* pyIsEvaluable(PyObject* self, PyObject*) {
    return PyBool_FromLong(isEvaluable(reinterpret_cast<SplineObject*>(self), true));
}
inline bool isEvaluable(SplineObject* self, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result =
                kv::runOverride(self->object(), names.isEvaluable.get(), kv::method<pyIsEvaluable>()))
            return spline_core::truthOrReport(*result, kv::qualified<kModule, "LinearSpline", "isEvaluable">);
    // One point is not enough even when the spline is cyclic: length 1 gives false, length 2 gives
    // true.
    return asLinear(self)->points->length > 1;
}

inline PyObject* transform(SplineObject* self, PyObject* matrix, bool skipDispatch);
inline PyObject* pyTransform(PyObject* self, PyObject* matrix) {
    return transform(reinterpret_cast<SplineObject*>(self), matrix, true);
}
inline PyObject* transform(SplineObject* self, PyObject* matrix, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result =
                kv::runOverride(self->object(), names.transform.get(), kv::method<pyTransform>(), matrix))
            return *result;
    kv::Ref points = kv::Ref::borrow(asLinear(self)->points->object());
    // Looked up by name on the list object, so a list subclass's own transform takes part. The
    // result is used only to detect failure.
    kv::Ref done = kv::Ref::steal(PyObject_CallMethodOneArg(points.get(), names.transform.get(), matrix));
    if (!done) return nullptr;
    markChanged(asLinear(self));
    return kv::newNone();
}

inline PyObject* pyAppendPoint(PyObject* object, PyObject* point) {
    LinearSplineObject* self = asLinear(object);
    kv::Ref points = kv::Ref::borrow(self->points->object());
    kv::Ref done = kv::Ref::steal(self->points->table()->append(self->points, point, false));
    if (!done) return nullptr;
    // Comes after the append has succeeded; marking earlier would let Python code run by the list
    // rebuild derived data from the old points.
    markChanged(self);
    return kv::newNone();
}

}  // namespace kalvor::linear_spline
