// What core_lists takes from outside: native functions of its siblings, bound once at start-up and
// called straight through afterwards, and Python services imported anew at every call.
#pragma once
#include "kalvor/data_structures/lists/utils.hpp"
#include "kalvor/math/conversion.hpp"
#include "kit/kit.hpp"

namespace kalvor::core_lists {

struct SiblingFunctions {
    conversion::Setter<Matrix4>* setMatrix4 = nullptr;
    conversion::Maker<Matrix4>* toPyMatrix4 = nullptr;
    conversion::Setter<Vector3>* setVector3 = nullptr;
    conversion::Maker<Vector3>* toPyVector3 = nullptr;
    conversion::Setter<Euler3>* setEuler3 = nullptr;
    conversion::Maker<Euler3>* toPyEuler3 = nullptr;
    conversion::Setter<Quaternion>* setQuaternion = nullptr;
    conversion::Maker<Quaternion>* toPyQuaternion = nullptr;

    utils::PredictSliceLength* predictSliceLength = nullptr;
    utils::RemoveValuesInSlice* removeValuesInSlice = nullptr;
    utils::GetValuesInSlice* getValuesInSlice = nullptr;
};

inline SiblingFunctions siblings;

// In the order the start-up binds them.
inline bool bindConversion() {
    kv::Sibling module(conversion::kModule);
    return module.function("setMatrix4", siblings.setMatrix4) &&
           module.function("toPyMatrix4", siblings.toPyMatrix4) &&
           module.function("setVector3", siblings.setVector3) &&
           module.function("toPyVector3", siblings.toPyVector3) &&
           module.function("setEuler3", siblings.setEuler3) &&
           module.function("toPyEuler3", siblings.toPyEuler3) &&
           module.function("setQuaternion", siblings.setQuaternion) &&
           module.function("toPyQuaternion", siblings.toPyQuaternion);
}

inline bool bindListUtils() {
    kv::Sibling module(utils::kModule);
    return module.function("predictSliceLength", siblings.predictSliceLength) &&
           module.function("removeValuesInSlice", siblings.removeValuesInSlice) &&
           module.function("getValuesInSlice", siblings.getValuesInSlice);
}

// `from ...math import <name>`, three levels up from this module. The services come from a package
// that re-exports them from modules that themselves bind core_lists: they cannot be bound at
// start-up. Unlike kv::importFrom, the refusal names the service alone.
inline kv::Ref importMathService(PyObject* name) {
    kv::Ref package = kv::Ref::steal(PyImport_ImportModule(kv::host::kMath));
    if (!package) return package;
    kv::Ref service = kv::Ref::steal(PyObject_GetAttr(package.get(), name));
    if (!service && PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_ImportError, "cannot import name %U", name);
    }
    return service;
}

// Calls the math service with the list and the given arguments.
template <class... Arguments>
PyObject* callMathService(PyObject* name, PyObject* list, Arguments... arguments) {
    kv::Ref service = importMathService(name);
    if (!service) return nullptr;
    PyObject* all[] = {list, arguments...};
    return PyObject_Vectorcall(service.get(), all, sizeof...(Arguments) + 1, nullptr);
}

inline PyObject* truthObject(bool value) { return value ? Py_True : Py_False; }

}  // namespace kalvor::core_lists
