// The override rule of the overridable slots: on an instance with an instance dictionary (a Python
// subclass), a native call runs whatever attribute look-up finds under the operation's name, unless
// that is this class's own built-in method bound to the instance.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list/state.hpp"

#include <optional>

namespace kalvor::polygon_index_list {

// nullopt: run the native body. Otherwise the override's result (null on error); `call` gets the
// override and builds the Python arguments only when there is one.
template <class Call>
std::optional<PyObject*> overridden(Self* self, const kv::Constant& name, kv::Method own, Call&& call) {
    PyObject* object = self->object();
    if (Py_TYPE(object)->tp_dictoffset == 0) return std::nullopt;
    kv::Ref found = kv::Ref::steal(PyObject_GetAttr(object, name.get()));
    if (!found) return nullptr;
    if (PyCFunction_Check(found.get()) && PyCFunction_GET_FUNCTION(found.get()) == own.function &&
        PyCFunction_GET_SELF(found.get()) == object)
        return std::nullopt;
    return call(found.get());
}

inline std::optional<PyObject*> overridden(Self* self, const kv::Constant& name, kv::Method own) {
    return overridden(self, name, own, [](PyObject* f) { return PyObject_CallNoArgs(f); });
}

inline std::optional<PyObject*> overridden(Self* self, const kv::Constant& name, kv::Method own,
                                           PyObject* argument) {
    return overridden(self, name, own, [argument](PyObject* f) { return PyObject_CallOneArg(f, argument); });
}

// Native callers use what copy and copyWithNewOrder return as a list: an override must return one.
inline PyObject* checkedListResult(PyObject* result) {
    if (result == nullptr || isList(result)) return result;
    kv::Ref owned = kv::Ref::steal(result);
    return kv::raiseCannotConvert(result, &listType);
}

}  // namespace kalvor::polygon_index_list
