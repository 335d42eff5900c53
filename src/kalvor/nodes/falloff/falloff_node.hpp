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
template <PyTypeObject* Class, const auto& signature>
PyObject* executeNew(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, signature.size()> bound;
    if (!signature.bind(args, nargs, kwnames, bound)) return nullptr;
    return PyObject_Vectorcall(kv::asObject(Class), bound.data(), bound.size(), nullptr);
}

// The methods of a node whose execute makes a new `Class` from its inputs.
template <auto pyCreate, PyTypeObject* Class, const auto& signature>
inline PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"execute", kv::method<executeNew<Class, signature>>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<signature>},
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
        Py_TRASHCAN_BEGIN(object, kv::slot<release>());  // the slot as installed
        clear(object);
        (*base)->tp_dealloc(object);
        Py_TRASHCAN_END;
    }

    static void install(PyTypeObject& type) {
        type.tp_traverse = kv::slot<traverse>();
        type.tp_clear = kv::slot<clear>();
        type.tp_dealloc = kv::slot<release>();
    }
};

// A compound class of its own module: CompoundFalloff bound as its base, and Falloff bound to check
// the children it is given.
struct CompoundClass
    : falloff_core::DerivedClass<falloff_core::CompoundFalloffObject, falloff_core::CompoundFalloffTable,
                                 "CompoundFalloff"> {
    PyTypeObject* falloffType = nullptr;

    bool define(const kv::Sibling& falloffCore, PyTypeObject& type, newfunc construct, initproc initialise) {
        return DerivedClass::define(falloffCore, type, construct, initialise) &&
               falloff_core::bindFalloff(falloffCore, falloffType);
    }

    // A child argument: a falloff, or TypeError naming the parameter.
    bool checkFalloff(const char* parameter, PyObject* child) const {
        if (PyObject_TypeCheck(child, falloffType)) return true;
        kv::raiseArgumentType(parameter, falloffType, child);
        return false;
    }
};

// One class of a module that defines several falloff classes: its type, its own method table and
// its constructor's signature.
template <class Table, std::size_t N>
struct FalloffClass {
    PyTypeObject type;
    Table table;
    kv::Signature<N> signature;

    // A subclass of `base` starting from `baseTable`, with its own evaluate when one is given.
    void derive(PyTypeObject* base, const Table& baseTable, newfunc construct, initproc initialise,
                decltype(Table::evaluate) evaluate) {
        type.tp_base = base;
        type.tp_new = construct;  // the caller's kv::slot<...>() functions
        type.tp_init = initialise;
        table = baseTable;
        if (evaluate != nullptr) table.evaluate = evaluate;
    }

    bool publish(PyObject* module, const char* attribute) {
        return kv::publishType(module, &type, attribute, &table);
    }

    // The first step of the class's tp_new: its base's tp_new, then this class's table. `Object`
    // is the layout holding the table, BaseFalloffObject or CompoundFalloffObject.
    template <class Object>
    PyObject* allocate(PyTypeObject* subtype, PyObject* args, PyObject* kwargs) {
        PyObject* object = type.tp_base->tp_new(subtype, args, kwargs);
        if (object != nullptr) reinterpret_cast<Object*>(object)->table = &table;
        return object;
    }
};

template <kv::Name name, const auto& shared>
inline constexpr auto classSignature = shared.renamed(name.text);

// A class of the module whose constructor binds the parameters of `shared` under its own name.
template <class Table, class Layout, kv::Name module, kv::Name name, const auto& shared>
auto falloffClass(unsigned long flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE) {
    constexpr const auto& signature = classSignature<name, shared>;
    FalloffClass<Table, signature.size()> made{
        kv::makeType(kv::qualified<module, name>, sizeof(Layout), flags), {}, signature};
    made.type.tp_doc = kv::classDoc<signature>;
    return made;
}

// node.<property> == value, the property read afresh; -1 with the error set.
inline int propertyIs(PyObject* node, PyObject* property, PyObject* value) {
    kv::Ref current = kv::Ref::steal(PyObject_GetAttr(node, property));
    return current ? PyObject_RichCompareBool(current.get(), value, Py_EQ) : -1;
}

// A name of the module's namespace as a method body would look it up when it runs: whatever the
// namespace holds now, or NameError. `space` is the module's dict. Held, since the call that
// follows may rebind the name.
inline kv::Ref globalName(PyObject* space, PyObject* name) {
    PyObject* value = PyDict_GetItemWithError(space, name);
    if (value == nullptr && !PyErr_Occurred())
        PyErr_Format(PyExc_NameError, "name '%U' is not defined", name);
    return kv::Ref::borrow(value);
}

}  // namespace kalvor::falloff_node
