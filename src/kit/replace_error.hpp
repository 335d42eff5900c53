// Raising one exception in place of the pending one, which becomes its context, as `raise X` inside
// an `except` block does.
#pragma once
#include "kit/python.hpp"

namespace kv {

// `message` null raises `type` without arguments. Returns the error marker.
inline PyObject* replaceError(PyObject* type, const char* message = nullptr) {
    PyObject *caughtType, *caught, *caughtTraceback;
    PyErr_Fetch(&caughtType, &caught, &caughtTraceback);
    PyErr_NormalizeException(&caughtType, &caught, &caughtTraceback);
    if (caught != nullptr && caughtTraceback != nullptr)
        PyException_SetTraceback(caught, caughtTraceback);
    Py_XDECREF(caughtType);
    Py_XDECREF(caughtTraceback);

    if (message != nullptr)
        PyErr_SetString(type, message);
    else
        PyErr_SetNone(type);
    if (caught == nullptr) return nullptr;

    PyObject *raisedType, *raised, *raisedTraceback;
    PyErr_Fetch(&raisedType, &raised, &raisedTraceback);
    PyErr_NormalizeException(&raisedType, &raised, &raisedTraceback);
    if (raised != nullptr)
        PyException_SetContext(raised, caught);  // takes the reference
    else
        Py_DECREF(caught);
    PyErr_Restore(raisedType, raised, raisedTraceback);
    return nullptr;
}

}  // namespace kv
