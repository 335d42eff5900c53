// The list math services, imported from the outside package kalvor.math at every call (the package
// re-exports them from modules that themselves bind core_lists).
#pragma once
#include "kit/kit.hpp"

namespace kalvor::core_lists {

inline constexpr const char* kMathPackage = "kalvor.math";

// `from ...math import <name>`, three levels up from this module.
inline kv::Ref importMathService(const char* name) {
    kv::Ref package = kv::Ref::steal(PyImport_ImportModule(kMathPackage));
    if (!package) return package;
    kv::Ref service = kv::Ref::steal(PyObject_GetAttrString(package.get(), name));
    if (!service && PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_ImportError, "cannot import name %s", name);
    }
    return service;
}

// Calls the service with the list and the given arguments.
template <class... Arguments>
PyObject* callMathService(const char* name, PyObject* list, Arguments... arguments) {
    kv::Ref service = importMathService(name);
    if (!service) return nullptr;
    PyObject* all[] = {list, arguments...};
    return PyObject_Vectorcall(service.get(), all, sizeof...(Arguments) + 1, nullptr);
}

inline PyObject* truthObject(bool value) { return value ? Py_True : Py_False; }

}  // namespace kalvor::core_lists
