// What the overridable operations of every spline kind share: an override's result turned into
// the operation's native result, and the operations without an error channel reporting through
// the unraisable hook under their qualified name.
#pragma once
#include "kalvor/data_structures/splines/spline_core.hpp"
#include "kit/errors.hpp"
#include "kit/override.hpp"

namespace kalvor::spline_core {

// Each takes the result over; null means the override (or its look-up) failed.
inline bool truthOrReport(PyObject* result, const char* context) {
    kv::Ref owned = kv::Ref::steal(result);
    int truth = owned ? PyObject_IsTrue(owned.get()) : -1;
    if (truth >= 0) return truth != 0;
    kv::reportUnraisable(context);
    return false;
}

inline double floatOrReport(PyObject* result, const char* context) {
    kv::Ref owned = kv::Ref::steal(result);
    double value = owned ? PyFloat_AsDouble(owned.get()) : -1.0;
    if (owned && !(value == -1.0 && PyErr_Occurred())) return value;
    kv::reportUnraisable(context);
    return 0.0;
}

inline void dropOrReport(PyObject* result, const char* context) {
    if (result == nullptr) kv::reportUnraisable(context);
    Py_XDECREF(result);
}

// What every checked entry point raises first on a spline with fewer than two points.
inline PyObject* raiseNotEvaluable() { return kv::raise(PyExc_Exception, "spline is not evaluable"); }

// Sample lists are read through their buffers by native callers.
inline Vector3DList* vectorListResult(PyObject* result, PyTypeObject* vectorListType) {
    return reinterpret_cast<Vector3DList*>(kv::checkedOverrideResult(result, vectorListType, false));
}

}  // namespace kalvor::spline_core
