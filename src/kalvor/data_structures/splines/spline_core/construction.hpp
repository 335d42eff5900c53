// Making, collecting and releasing a Spline, and its cyclic and type attributes.
#pragma once
#include "kalvor/data_structures/splines/spline_core/state.hpp"

namespace kalvor::spline_core {

// Zeroed memory leaves cyclic false and no table; arguments are the kinds' business.
inline PyObject* construct(PyTypeObject* type, PyObject*, PyObject*) {
    // The type passed in may be a subclass, so its own tp_alloc is used and the object gets that
    // type's size.
    PyObject* object = type->tp_alloc(type, 0);
    if (object == nullptr) return nullptr;
    SplineObject* self = asSpline(object);
    self->table = &splineTable;
    // None stands in until a type is stored, so getType has an object to hand out a new reference
    // to.
    self->type = Py_NewRef(Py_None);
    self->uniformParameters = nullptr;
    return object;
}

// Succeeds whatever it is given, so a subclass may take constructor arguments of its own.
inline int initialise(PyObject*, PyObject*, PyObject*) { return 0; }

inline int traverse(PyObject* object, visitproc visit, void* arg) {
    Py_VISIT(asSpline(object)->uniformParameters);
    return 0;
}

inline int clear(PyObject* object) {
    Py_CLEAR(asSpline(object)->uniformParameters);
    return 0;
}

inline void release(PyObject* object) {
    // Untracking comes first, so that a collection started while the fields are being cleared
    // can't traverse a half-released object.
    PyObject_GC_UnTrack(object);
    Py_CLEAR(asSpline(object)->type);
    Py_CLEAR(asSpline(object)->uniformParameters);
    Py_TYPE(object)->tp_free(object);
}

inline PyObject* getCyclic(PyObject* object, void*) { return PyBool_FromLong(asSpline(object)->cyclic); }

inline int setCyclic(PyObject* object, PyObject* value, void*) {
    // Python calls a setter with a null value for del, which has to be refused before the truth
    // test reads the value.
    if (value == nullptr) {
        PyErr_SetString(PyExc_NotImplementedError, "cyclic cannot be deleted");
        return -1;
    }
    bool truth;
    if (!kv::toTruth(value, truth)) return -1;
    asSpline(object)->cyclic = truth;
    return 0;
}

inline PyObject* getType(PyObject* object, void*) { return Py_NewRef(asSpline(object)->type); }

}  // namespace kalvor::spline_core
