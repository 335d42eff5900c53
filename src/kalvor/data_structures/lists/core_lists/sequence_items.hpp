// Items of a Python list or tuple, read by index from its item array. A list can shrink while one
// of its items converts (the conversion may run Python code), so its size is read at every step and
// the item is held by a reference of our own while it converts.
#pragma once
#include "kit/kit.hpp"

namespace kalvor::core_lists {

template <bool IsList>
Py_ssize_t itemCount(PyObject* values) {
    return IsList ? PyList_GET_SIZE(values) : PyTuple_GET_SIZE(values);
}

// Empty when a list has shrunk to `index` items or fewer.
template <bool IsList>
kv::Ref heldItem(PyObject* values, Py_ssize_t index) {
    if constexpr (IsList) {
        if (index >= PyList_GET_SIZE(values)) return kv::Ref();
        return kv::Ref::borrow(PyList_GET_ITEM(values, index));
    } else {
        return kv::Ref::borrow(PyTuple_GET_ITEM(values, index));
    }
}

}  // namespace kalvor::core_lists
