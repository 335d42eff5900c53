// Pieces of a node's native draw(layout).
#pragma once
#include "kit/ref.hpp"

namespace kv {

// The node's errorMessage, when it is not empty, as a label with the error icon. False with the
// error set.
inline bool drawErrorLabel(PyObject* node, PyObject* layout) {
    Ref message = Ref::steal(PyObject_GetAttrString(node, "errorMessage"));
    if (!message) return false;
    Ref empty = Ref::steal(PyUnicode_FromStringAndSize("", 0));
    if (!empty) return false;
    int silent = PyObject_RichCompareBool(message.get(), empty.get(), Py_EQ);
    if (silent != 0) return silent > 0;
    Ref label = Ref::steal(PyObject_GetAttrString(layout, "label"));
    Ref keywords = Ref::steal(PyDict_New());
    Ref noArguments = Ref::steal(PyTuple_New(0));
    Ref icon = Ref::steal(PyUnicode_FromString("ERROR"));
    // By keyword: the host's label takes no positional text.
    if (!label || !keywords || !noArguments || !icon ||
        PyDict_SetItemString(keywords.get(), "text", message.get()) < 0 ||
        PyDict_SetItemString(keywords.get(), "icon", icon.get()) < 0)
        return false;
    return static_cast<bool>(Ref::steal(PyObject_Call(label.get(), noArguments.get(), keywords.get())));
}

}  // namespace kv
