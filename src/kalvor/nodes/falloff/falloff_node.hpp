// What the falloff node modules share: the node's `execute` that builds a new falloff from its
// inputs in socket order, the node's method table, a one-child compound's dependencies, and
// cycle-collector support for falloffs that hold references (children, curves, lists).
#pragma once
#include "kalvor/data_structures/falloffs/falloff_core.hpp"
#include "kit/kit.hpp"

#include <array>
#include <cstddef>

namespace kalvor::falloff_node {

// execute(inputs...) -> Class(inputs...), a new falloff on every run.
template <PyTypeObject* Class, std::size_t N, const kv::Signature<N>& signature>
PyObject* executeNew(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, N> bound;
    if (!signature.bind(args, nargs, kwnames, bound)) return nullptr;
    return PyObject_Vectorcall(kv::asObject(Class), bound.data(), N, nullptr);
}

template <auto create, auto execute>
inline PyMethodDef nodeMethods[] = {
    {"create", kv::method(create), METH_NOARGS, nullptr},
    {"execute", kv::method(execute), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// getDependencies of a compound with one child in the field `child`: a new list on every call.
template <class Layout, PyObject* Layout::*child>
PyObject* singleDependency(falloff_core::CompoundFalloffObject* compound) {
    PyObject* held = falloff_core::requireChild(reinterpret_cast<Layout*>(compound)->*child, "falloff");
    return held != nullptr ? Py_BuildValue("[O]", held) : nullptr;
}

// tp_traverse, tp_clear and tp_dealloc of a falloff class whose fields `held` are strong references;
// `base` is the bound base class, whose dealloc finishes the release.
template <class Layout, PyTypeObject** base, PyObject* Layout::*... held>
struct HeldReferences {
    static Layout* self(PyObject* object) { return reinterpret_cast<Layout*>(object); }

    static int traverse(PyObject* object, visitproc visit, void* arg) {
        for (PyObject* reference : {self(object)->*held...}) Py_VISIT(reference);
        return 0;
    }

    static int clear(PyObject* object) {
        for (PyObject** slot : {&(self(object)->*held)...}) Py_CLEAR(*slot);
        return 0;
    }

    // Falloffs nest without limit: the trashcan keeps releasing a long chain off the C stack.
    static void release(PyObject* object) {
        PyObject_GC_UnTrack(object);
        Py_TRASHCAN_BEGIN(object, release);
        clear(object);
        (*base)->tp_dealloc(object);
        Py_TRASHCAN_END;
    }

    static void install(PyTypeObject& type) {
        type.tp_traverse = traverse;
        type.tp_clear = clear;
        type.tp_dealloc = release;
    }
};

// The drawing calls of a node's draw: layout.prop(node, property, **options) and the sub-layouts
// layout.row(**options) and layout.column(**options).
inline bool drawProperty(PyObject* layout, PyObject* node, PyObject* property, kv::Keywords options = {}) {
    kv::Ref prop = kv::Ref::steal(PyObject_GetAttrString(layout, "prop"));
    kv::Ref args = kv::Ref::steal(PyTuple_Pack(2, node, property));
    kv::Ref keywords = kv::makeKeywords(options);
    if (!prop || !args || !keywords) return false;
    return static_cast<bool>(kv::Ref::steal(PyObject_Call(prop.get(), args.get(), keywords.get())));
}

inline kv::Ref subLayout(PyObject* layout, const char* kind, kv::Keywords options = {}) {
    kv::Ref make = kv::Ref::steal(PyObject_GetAttrString(layout, kind));
    kv::Ref args = kv::Ref::steal(PyTuple_New(0));
    kv::Ref keywords = kv::makeKeywords(options);
    if (!make || !args || !keywords) return kv::Ref();
    return kv::Ref::steal(PyObject_Call(make.get(), args.get(), keywords.get()));
}

// node.<property> == value, the property read afresh; -1 with the error set.
inline int propertyIs(PyObject* node, PyObject* property, PyObject* value) {
    kv::Ref current = kv::Ref::steal(PyObject_GetAttr(node, property));
    return current ? PyObject_RichCompareBool(current.get(), value, Py_EQ) : -1;
}

}  // namespace kalvor::falloff_node
