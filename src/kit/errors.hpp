// Raising the system's errors with its own messages, and reporting errors that have no channel.
#pragma once
#include "kit/python.hpp"

namespace kv {

// Sets the exception and returns the error marker, so a failing path reads `return kv::raise(...)`.
template <class... Args>
PyObject* raise(PyObject* type, const char* format, Args... args) {
    PyErr_Format(type, format, args...);
    return nullptr;
}

// The same for paths that report failure as false: `return kv::fail(PyExc_ValueError, "...")`.
template <class... Args>
bool fail(PyObject* type, const char* format, Args... args) {
    raise(type, format, args...);
    return false;
}

// False for an error another helper has just set: `return kv::fail(kv::raiseIntegerRequired())`.
inline bool fail(PyObject* /*errorMarker*/) { return false; }

// "Cannot convert X to Y": X is the value's type, Y the required class (full dotted name for ours).
inline PyObject* raiseCannotConvert(PyObject* value, PyTypeObject* target) {
    return raise(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(value)->tp_name,
                 target->tp_name);
}

inline PyObject* raiseArgumentType(const char* name, PyTypeObject* expected, PyObject* got) {
    return raise(PyExc_TypeError, "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)",
                 name, expected->tp_name, Py_TYPE(got)->tp_name);
}

inline PyObject* raiseIntegerRequired() {
    PyErr_SetString(PyExc_TypeError, "an integer is required");
    return nullptr;
}

// For native operations without an error channel: hands the pending error to sys.unraisablehook
// with a context text (the operation's qualified name) and clears it.
inline void reportUnraisable(const char* context) {
    PyObject* text = PyUnicode_FromString(context);
    PyErr_WriteUnraisable(text);  // a null text still reports the pending error
    Py_XDECREF(text);
}

// Raises `type` without arguments (no message), as `raise NotImplementedError` does.
inline PyObject* raiseBare(PyObject* type) {
    PyErr_SetNone(type);
    return nullptr;
}

// Keeps a pending exception across code that may clear or replace it (releasing an object).
class PreservedError {
public:
    PreservedError() noexcept { PyErr_Fetch(&type_, &value_, &traceback_); }
    ~PreservedError() { PyErr_Restore(type_, value_, traceback_); }
    PreservedError(const PreservedError&) = delete;
    PreservedError& operator=(const PreservedError&) = delete;

private:
    PyObject* type_;
    PyObject* value_;
    PyObject* traceback_;
};

// Raising one exception in place of the pending one, which becomes its context, as `raise X` inside
// an `except` block does; `message` null raises `type` without arguments. Returns the error marker.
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
