// The vectorization effect of nodes whose first input and first output switch between a single
// value and a list with one Boolean property: the add-on's AutoSelectVectorization, imported once
// at start-up, here for every node module that makes the effect.
#pragma once
#include "kit/kit.hpp"

namespace kalvor::vectorization {

inline kv::Constant effectClass{kv::imported<kv::host::kBaseTypes, "AutoSelectVectorization">};

inline bool bind() { return effectClass.make(); }

inline kv::Ref firstSocket(PyObject* node, const char* side) {
    kv::Ref sockets = kv::Ref::steal(PyObject_GetAttrString(node, side));
    return sockets ? kv::Ref::steal(PySequence_GetItem(sockets.get(), 0)) : kv::Ref();
}

// Registers a new effect binding `property` to the node's input 0 and output 0.
inline bool addEffect(PyObject* node, const char* property) {
    kv::Ref effect = kv::Ref::steal(PyObject_CallNoArgs(effectClass.get()));
    kv::Ref name = kv::Ref::steal(PyUnicode_FromString(property));
    if (!effect || !name) return false;
    kv::Ref input = firstSocket(node, "inputs");
    if (!input ||
        !kv::Ref::steal(PyObject_CallMethod(effect.get(), "input", "OOO", node, name.get(), input.get())))
        return false;
    kv::Ref output = firstSocket(node, "outputs");
    if (!output ||
        !kv::Ref::steal(PyObject_CallMethod(effect.get(), "output", "OOO", node, name.get(), output.get())))
        return false;
    return static_cast<bool>(kv::Ref::steal(PyObject_CallMethod(node, "newSocketEffect", "O", effect.get())));
}

}  // namespace kalvor::vectorization
