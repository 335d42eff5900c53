// The override rule: a native call of an overridable operation on an instance that has an
// instance dictionary runs whatever the ordinary attribute look-up finds under the operation's name,
// unless that is the class's own built-in method.
#pragma once
#include "kalvor/data_structures/lists/core_lists/state.hpp"

#include <optional>

namespace kalvor::core_lists {

// nullopt: no override, run the native body. Otherwise the override's result (null on error).
// `arguments` builds the call's arguments as Python objects only when an override is found.
template <class MakeArguments>
std::optional<PyObject*> runOverride(PyObject* self, PyObject* name, PyCFunction own,
                                     MakeArguments&& arguments) {
    if (Py_TYPE(self)->tp_dictoffset == 0) return std::nullopt;
    kv::Ref attribute = kv::Ref::steal(PyObject_GetAttr(self, name));
    if (!attribute) return nullptr;
    if (PyCFunction_Check(attribute.get()) && PyCFunction_GET_FUNCTION(attribute.get()) == own &&
        PyCFunction_GET_SELF(attribute.get()) == self)
        return std::nullopt;
    return arguments(attribute.get());
}

inline std::optional<PyObject*> runOverride(PyObject* self, PyObject* name, PyCFunction own) {
    return runOverride(self, name, own, [](PyObject* f) { return PyObject_CallNoArgs(f); });
}

inline std::optional<PyObject*> runOverride(PyObject* self, PyObject* name, PyCFunction own,
                                            PyObject* argument) {
    return runOverride(self, name, own,
                       [argument](PyObject* f) { return PyObject_CallOneArg(f, argument); });
}

// For operations whose native result is a list of the class: an override must return one
// (a subclass instance is fine), or None where `noneAllowed`.
template <class C>
PyObject* checkedListResult(PyObject* result, bool noneAllowed) {
    if (result == nullptr) return nullptr;
    if ((noneAllowed && result == Py_None) || isList<C>(result)) return result;
    kv::Ref owned = kv::Ref::steal(result);
    return kv::raiseCannotConvert(result, typeOf<C>());
}

}  // namespace kalvor::core_lists
