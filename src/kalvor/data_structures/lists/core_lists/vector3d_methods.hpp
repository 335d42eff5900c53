// Vector3DList's own operations.
#pragma once
#include "kalvor/data_structures/lists/core_lists/class_members.hpp"
#include "kalvor/data_structures/lists/core_lists/state.hpp"

#include <type_traits>

namespace kalvor::lists {

template <class C>
struct Vector3DMethods {
    static PyObject* fromFloatList(PyObject*, PyObject*) {
        return kv::raise(PyExc_NotImplementedError, "not available yet");
    }

    static inline PyMethodDef fromFloatListDefinition{"fromFloatList", fromFloatList, METH_O, nullptr};

    static bool install(PyTypeObject* type) {
        if constexpr (std::is_same_v<C, Vector3DListClass>)
            return installClassMethod(type, &fromFloatListDefinition);
        else
            return type != nullptr;
    }
};

}  // namespace kalvor::lists
