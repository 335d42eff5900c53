// The operations each kind replaces, in Spline itself: copy, markChanged, isEvaluable, transform
// and the abstract native evaluations, projection and trimming.
#pragma once
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"
#include "kalvor/data_structures/splines/spline_core/state.hpp"

namespace kalvor::spline_core {

// The abstract operations without an error channel report and return normally.
template <kv::Name Operation>
void reportNotImplemented() {
    // Raised only to be reported at once: the callers have no way to signal an error, and an
    // exception left pending would surface at some unrelated later call.
    kv::raiseBare(PyExc_NotImplementedError);
    kv::reportUnraisable(kv::qualified<kModule, "Spline", Operation>);
}

inline PyObject* copy(SplineObject* self, bool skipDispatch);
inline PyObject* pyCopy(PyObject* self, PyObject*) { return copy(asSpline(self), true); }
inline PyObject* copy(SplineObject* self, bool skipDispatch) {
    // An override's result is checked against Spline rather than one kind, so a copy of another
    // kind is accepted here, while LinearSpline checks against its own type.
    if (!skipDispatch)
        if (auto result = kv::runOverride(self->object(), names.copy.get(), kv::method<pyCopy>()))
            return kv::checkedOverrideResult(*result, &splineType, true);
    return kv::raiseBare(PyExc_NotImplementedError);
}

inline void markChanged(SplineObject* self, bool skipDispatch);
inline PyObject* pyMarkChanged(PyObject* self, PyObject*) {
    markChanged(asSpline(self), true);
    return kv::newNone();
}
inline void markChanged(SplineObject* self, bool skipDispatch) {
    // An override replaces the whole step: the uniform table is then dropped only if the override
    // calls this base method.
    if (!skipDispatch)
        if (auto result =
                kv::runOverride(self->object(), names.markChanged.get(), kv::method<pyMarkChanged>()))
            return dropOrReport(*result, kv::qualified<kModule, "Spline", "markChanged">);
    // Sets the field to null before giving up the reference, so code run by the release cannot
    // reach the old table through the spline. With no table this does nothing, so repeated calls
    // do no harm.
    Py_CLEAR(self->uniformParameters);
}

inline bool isEvaluable(SplineObject* self, bool skipDispatch);
inline PyObject* pyIsEvaluable(PyObject* self, PyObject*) {
    return PyBool_FromLong(isEvaluable(asSpline(self), true));
}
inline bool isEvaluable(SplineObject* self, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result =
                kv::runOverride(self->object(), names.isEvaluable.get(), kv::method<pyIsEvaluable>()))
            return truthOrReport(*result, kv::qualified<kModule, "Spline", "isEvaluable">);
    // The bool result cannot carry an exception, so the error is reported and the spline counts as
    // not evaluable.
    reportNotImplemented<"isEvaluable">();
    return false;
}

inline PyObject* transform(SplineObject* self, PyObject* matrix, bool skipDispatch);
inline PyObject* pyTransform(PyObject* self, PyObject* matrix) {
    return transform(asSpline(self), matrix, true);
}
inline PyObject* transform(SplineObject* self, PyObject* matrix, bool skipDispatch) {
    // An override's result goes back as it is, with no type check, unlike in copy; null means that
    // the override raised.
    if (!skipDispatch)
        if (auto result =
                kv::runOverride(self->object(), names.transform.get(), kv::method<pyTransform>(), matrix))
            return *result;
    return kv::raiseBare(PyExc_NotImplementedError);
}

// Takes no skipDispatch and looks for no Python override: a kind supplies its own version through
// the table. Null with NotImplementedError set tells the caller that it has not.
inline PyObject* project_LowLevel(SplineObject*, Vector3*) {
    return kv::raiseBare(PyExc_NotImplementedError);
}

inline PyObject* getTrimmedCopy_LowLevel(SplineObject*, float, float) {
    return kv::raiseBare(PyExc_NotImplementedError);
}

// No result is written: callers that hand results to Python start from zeroed storage.
inline void evaluate_LowLevel(SplineObject*, float, Vector3*) {
    reportNotImplemented<"evaluate_LowLevel">();
}

// As in evaluate_LowLevel, the output is left untouched, and each call makes its own report.
inline void evaluateTangent_LowLevel(SplineObject*, float, Vector3*) {
    reportNotImplemented<"evaluateTangent_LowLevel">();
}

}  // namespace kalvor::spline_core
