// Static type objects built from C++: zeroed, named and sized here, their slots set by the module
// before PyType_Ready.
// The rule: every function the interpreter calls is bound as kv::method<f>() or kv::slot<f>()
// (boundary.hpp), never as the bare function, so no C++ exception reaches the interpreter.
#pragma once
#include "kit/boundary.hpp"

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

}  // namespace kv
