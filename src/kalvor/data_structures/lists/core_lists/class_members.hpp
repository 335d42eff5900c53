// Installing class-level members on a ready static class.
#pragma once
#include "kit/kit.hpp"

namespace kalvor::core_lists {

inline bool installClassMethod(PyTypeObject* type, PyMethodDef* definition) {
    kv::Ref descriptor = kv::Ref::steal(PyDescr_NewClassMethod(type, definition));
    if (!descriptor || PyDict_SetItemString(type->tp_dict, definition->ml_name, descriptor.get()) < 0)
        return false;
    PyType_Modified(type);
    return true;
}

}  // namespace kalvor::core_lists
