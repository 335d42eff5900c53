// Making, initialising, collecting and releasing a LinearSpline, and reading its points.
#pragma once
#include "kalvor/data_structures/splines/linear_spline/state.hpp"

#include <array>

namespace kalvor::linear_spline {

// Keeps a LinearSpline holding a point list from creation until release. construct gives the
// object a fresh list even before initialise runs, and initialise swaps in the caller's list by
// reference, without copying it. traverse and clear let the garbage collector handle cycles
// through the points, and each slot function passes the Spline part on to the base type, except
// initialise.
inline PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    kv::Ref object = kv::Ref::steal(bound.splineType->tp_new(type, args, kwargs));
    if (!object) return nullptr;
    LinearSplineObject* self = asLinear(object.get());
    // From here on, native calls made through the table reach LinearSpline's functions.
    self->base.table = &linearSplineTable;
    Py_SETREF(self->base.type, Py_NewRef(names.poly.get()));
    self->points = newPointList();
    // Dropping the reference destroys the half-made object; release copes with the null points.
    if (self->points == nullptr) return nullptr;
    return object.release();
}

inline constexpr kv::Signature<2> constructorSignature{"LinearSpline", {"points", "cyclic"},
                                                             {"None", "False"}};

inline int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, 2> given;
    if (!constructorSignature.bind(args, kwargs, given)) return -1;
    auto [points, cyclicValue] = given;
    bool cyclic = false;
    if (cyclicValue != nullptr && !kv::toTruth(cyclicValue, cyclic)) return -1;
    kv::Ref list;
    if (points == nullptr || points == Py_None) {
        list = kv::Ref::steal(reinterpret_cast<PyObject*>(newPointList()));
        if (!list) return -1;
    } else if (bound.vectorLists.check(points)) {
        list = kv::Ref::borrow(points);
    } else {
        kv::raiseArgumentType("points", bound.vectorLists.type, points);
        return -1;
    }
    // Every argument has been checked by now, so a failed call leaves an already initialised
    // spline unchanged.
    LinearSplineObject* self = asLinear(object);
    self->base.cyclic = cyclic;
    // The new list is stored before the old one is let go, as that release may run code that reads
    // this spline.
    Py_SETREF(self->points, reinterpret_cast<Vector3DList*>(list.release()));
    markChanged(self);
    return 0;
}

inline int traverse(PyObject* object, visitproc visit, void* arg) {
    Py_VISIT(asLinear(object)->points);
    return bound.splineType->tp_traverse(object, visit, arg);
}

// Breaking a cycle lets go of the points, but leaves a list in their place: native callers never
// meet a spline without one.
inline int clear(PyObject* object) {
    LinearSplineObject* self = asLinear(object);
    // If no list can be made, the old one stays and the error is dropped.
    if (Vector3DList* fresh = newPointList())
        Py_SETREF(self->points, fresh);
    else
        PyErr_Clear();
    return bound.splineType->tp_clear(object);
}

inline void release(PyObject* object) {
    // Untracked first, so the collector cannot visit the object while its fields are being
    // released.
    PyObject_GC_UnTrack(object);
    Py_CLEAR(asLinear(object)->points);
    bound.splineType->tp_dealloc(object);
}

inline PyObject* getPoints(PyObject* object, void*) { return Py_NewRef(asLinear(object)->points->object()); }

}  // namespace kalvor::linear_spline
