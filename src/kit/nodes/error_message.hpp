// The node's errorMessage: set by its native execute, shown by its draw.
#pragma once
#include "kit/names.hpp"
#include "kit/nodes/calls.hpp"

namespace kv {

namespace detail {
inline Constant errorMessageName{intern<"errorMessage">};
}  // namespace detail

// node.errorMessage = message; false with the error set.
inline bool setErrorMessage(PyObject* node, PyObject* message) {
    return detail::errorMessageName.make() &&
           PyObject_SetAttr(node, detail::errorMessageName.get(), message) == 0;
}

// The node's errorMessage, when it is not empty, as a label with the error icon. False with the
// error set.
inline bool drawErrorLabel(PyObject* node, PyObject* layout) {
    if (!detail::errorMessageName.make()) return false;
    Ref message = Ref::steal(PyObject_GetAttr(node, detail::errorMessageName.get()));
    if (!message) return false;
    Ref empty = Ref::steal(PyUnicode_FromStringAndSize("", 0));
    if (!empty) return false;
    int silent = PyObject_RichCompareBool(message.get(), empty.get(), Py_EQ);
    if (silent != 0) return silent > 0;
    // By keyword: the host's label takes no positional text.
    return static_cast<bool>(callMethod(layout, "label", {}, {{"text", message.get()}, {"icon", "ERROR"}}));
}

}  // namespace kv
