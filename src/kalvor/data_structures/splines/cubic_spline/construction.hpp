// Making, initialising, collecting and releasing a CubicSpline, and reading its lists.
#pragma once
#include "kalvor/data_structures/splines/cubic_spline/state.hpp"

#include <array>

namespace kalvor::cubic_spline {

// Fresh empty lists from the start: native callers never meet a spline without them.
inline PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    // The base class makes the object, and the lines below overwrite parts of it. Py_SETREF
    // releases the old value without a null check, so the base must have left a reference in type.
    kv::Ref object = kv::Ref::steal(bound.splineType->tp_new(type, args, kwargs));
    if (!object) return nullptr;
    CubicSplineObject* self = asCubic(object.get());
    self->base.table = &cubicSplineTable;
    Py_SETREF(self->base.type, Py_NewRef(names.bezier.get()));
    // If a list cannot be made, the Ref drops the half-built spline; release copes with fields
    // still null because Py_CLEAR skips them.
    for (Vector3DList** field : {&self->points, &self->leftHandles, &self->rightHandles}) {
        *field = newVectorList();
        if (*field == nullptr) return nullptr;
    }
    return object.release();
}

inline constexpr kv::Signature<4> constructorSignature{
    "CubicSpline", {"points", "leftHandles", "rightHandles", "cyclic"}, {"None", "None", "None", "False"}};
inline constexpr const char* kListArguments[] = {"points", "leftHandles", "rightHandles"};

// Everything that can fail comes before the first field is written, so a failed call leaves the
// spline as it was. Given lists are stored themselves, not copied, so the caller keeps sharing
// them.
inline int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, 4> given;
    if (!constructorSignature.bind(args, kwargs, given)) return -1;
    bool cyclic = false;
    if (given[3] != nullptr && !kv::toTruth(given[3], cyclic)) return -1;
    for (std::size_t i = 0; i < 3; ++i)
        if (given[i] != nullptr && given[i] != Py_None && !bound.vectorLists.check(given[i])) {
            kv::raiseArgumentType(kListArguments[i], bound.vectorLists.type, given[i]);
            return -1;
        }
    std::array<kv::Ref, 3> lists;
    for (std::size_t i = 0; i < 3; ++i) {
        // Omitted and None both mean a new empty list. Three points without handles therefore give
        // lengths 3, 0 and 0, which the check below refuses.
        if (given[i] == nullptr || given[i] == Py_None)
            lists[i] = kv::Ref::steal(reinterpret_cast<PyObject*>(newVectorList()));
        else
            lists[i] = kv::Ref::borrow(given[i]);
        if (!lists[i]) return -1;
    }
    Py_ssize_t n = HeldLists::list(lists[0])->length;
    if (HeldLists::list(lists[1])->length != n || HeldLists::list(lists[2])->length != n) {
        kv::raise(PyExc_ValueError, "list lengths have to be equal");
        return -1;
    }
    CubicSplineObject* self = asCubic(object);
    // Py_SETREF stores the new list before releasing the old one, so code run by that release
    // never finds a dangling field.
    Py_SETREF(self->points, reinterpret_cast<Vector3DList*>(lists[0].release()));
    Py_SETREF(self->leftHandles, reinterpret_cast<Vector3DList*>(lists[1].release()));
    Py_SETREF(self->rightHandles, reinterpret_cast<Vector3DList*>(lists[2].release()));
    self->base.cyclic = cyclic;
    markChanged(self);
    return 0;
}

// Visits the references this class adds to the base's; a list field added later belongs here, in
// clear and in release.
inline int traverse(PyObject* object, visitproc visit, void* arg) {
    if (int stop = bound.splineType->tp_traverse(object, visit, arg)) return stop;
    CubicSplineObject* self = asCubic(object);
    Py_VISIT(self->points);
    Py_VISIT(self->leftHandles);
    Py_VISIT(self->rightHandles);
    return 0;
}

// Breaking a cycle lets go of the lists, but leaves empty ones in their place.
inline int clear(PyObject* object) {
    bound.splineType->tp_clear(object);
    CubicSplineObject* self = asCubic(object);
    for (Vector3DList** field : {&self->points, &self->leftHandles, &self->rightHandles}) {
        // The replacement is made first: if that fails, the old list stays, since other code reads
        // these fields without a null check.
        if (Vector3DList* fresh = newVectorList())
            Py_SETREF(*field, fresh);
        else
            PyErr_Clear();
    }
    return 0;
}

inline void release(PyObject* object) {
    // Untracked first, so a collection started while the lists are released cannot traverse a
    // half-cleared object.
    PyObject_GC_UnTrack(object);
    CubicSplineObject* self = asCubic(object);
    Py_CLEAR(self->points);
    Py_CLEAR(self->leftHandles);
    Py_CLEAR(self->rightHandles);
    bound.splineType->tp_dealloc(object);
}

// Hands out the spline's own list, so edits by the caller reach the spline.
template <Vector3DList* CubicSplineObject::*Field>
PyObject* getList(PyObject* object, void*) {
    return Py_NewRef((asCubic(object)->*Field)->object());
}

}  // namespace kalvor::cubic_spline
