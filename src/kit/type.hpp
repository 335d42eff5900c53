// Static type objects built from C++: zeroed, named and sized here, their slots set by the module
// before PyType_Ready.
#pragma once
#include "kit/python.hpp"

namespace kv {

inline PyTypeObject makeType(const char* name, Py_ssize_t basicSize,
                             unsigned long flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE) {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = name;
    type.tp_basicsize = basicSize;
    type.tp_flags = flags;
    return type;
}

inline PyObject* asObject(PyTypeObject* type) { return reinterpret_cast<PyObject*>(type); }

// Method-table entries from C++ functions of any of the interpreter's calling conventions.
template <class F>
constexpr PyCFunction method(F* function) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

}  // namespace kv
