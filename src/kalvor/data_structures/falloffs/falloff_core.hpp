// Native contract of kalvor.data_structures.falloffs.falloff_core: the layouts and method tables of
// Falloff, BaseFalloff and CompoundFalloff, and what a module defining a falloff class needs.
//
// A falloff class of another module binds BaseFalloff or CompoundFalloff, copies the base's table,
// replaces the slots it overrides, and gives its type a tp_new that runs the base's tp_new and then
// installs its own table. Its tp_init refuses a falloff that is already complete (refuseSealed),
// converts and stores its arguments, sets clamped (and dataType for a leaf), and seals it last.
#pragma once
#include "kit/errors.hpp"
#include "kit/exports.hpp"
#include "kit/names.hpp"
#include "kit/python.hpp"
#include "kit/table.hpp"

#include <cstdint>

namespace kalvor::falloff_core {

inline constexpr char kModule[] = "kalvor.data_structures.falloffs.falloff_core";

struct FalloffObject {
    PyObject_HEAD
    int clamped;  // 1: every result lies in [0, 1]
    // Set when a constructor has completed: a falloff never changes afterwards, so running
    // __init__ again on a shared falloff is refused.
    int sealed;
};

struct BaseFalloffObject;
struct CompoundFalloffObject;

struct BaseFalloffTable {
    double (*evaluate)(BaseFalloffObject* self, void* element, std::int64_t index);

    static constexpr const char* kSlotNames[] = {"evaluate"};
};

struct CompoundFalloffTable {
    PyObject* (*getDependencies)(CompoundFalloffObject* self);
    PyObject* (*getClampingRequirements)(CompoundFalloffObject* self);
    double (*evaluate)(CompoundFalloffObject* self, double* dependencyResults);

    static constexpr const char* kSlotNames[] = {"getDependencies", "getClampingRequirements",
                                                 "evaluate"};
};

struct BaseFalloffObject {
    FalloffObject base;
    const BaseFalloffTable* table;
    PyObject* dataType;  // "All", "Location", or None until a constructor sets it
};

struct CompoundFalloffObject {
    FalloffObject base;
    const CompoundFalloffTable* table;
};

inline FalloffObject* asFalloff(PyObject* object) { return reinterpret_cast<FalloffObject*>(object); }

// The first step of every falloff constructor's body.
inline bool refuseSealed(PyObject* self) {
    if (!asFalloff(self)->sealed) return true;
    PyErr_Format(PyExc_TypeError, "%.200s object is already initialised", Py_TYPE(self)->tp_name);
    return false;
}

inline void seal(PyObject* self) { asFalloff(self)->sealed = 1; }

// The child a compound holds, or TypeError when a subclass skipped the constructor that sets it.
inline PyObject* requireChild(PyObject* child, const char* name) {
    if (child != nullptr) return child;
    PyErr_Format(PyExc_TypeError, "falloff has no %s: its constructor did not run", name);
    return nullptr;
}

// Falloff has no method table; a module that type-checks against it binds it by name and size.
inline bool bindFalloff(const kv::Sibling& falloffCore, PyTypeObject*& type) {
    if (!falloffCore) return false;
    kv::Ref attribute = kv::Ref::steal(PyObject_GetAttrString(falloffCore.module(), "Falloff"));
    if (!attribute) return false;
    if (!PyType_Check(attribute.get()) ||
        reinterpret_cast<PyTypeObject*>(attribute.get())->tp_basicsize !=
            static_cast<Py_ssize_t>(sizeof(FalloffObject))) {
        PyErr_Format(PyExc_TypeError, "%s.Falloff is not the falloff class this module was built against",
                     falloffCore.name());
        return false;
    }
    type = reinterpret_cast<PyTypeObject*>(attribute.get());  // the defining module keeps it alive
    return true;
}

// What a module defining a subclass of BaseFalloff or CompoundFalloff keeps: the bound base and its
// own copy of the base's table. define() binds the base and makes `type` a subclass with the
// module's constructor; the module's slots then replace the copy's.
template <class Object, class Table, kv::Name baseName>
struct DerivedClass {
    PyTypeObject* baseType = nullptr;
    Table table{};

    bool define(const kv::Sibling& falloffCore, PyTypeObject& type, newfunc construct, initproc initialise) {
        const Table* baseTable = nullptr;
        if (!kv::bindType<Object>(falloffCore, baseName.text, baseType, baseTable)) return false;
        table = *baseTable;
        type.tp_base = baseType;
        type.tp_new = construct;  // the caller's kv::slot<...>() functions
        type.tp_init = initialise;
        return true;
    }

    // The base's tp_new, then this class's table: the first step of the module's tp_new.
    PyObject* allocate(PyTypeObject* type, PyObject* args, PyObject* kwargs) const {
        PyObject* object = baseType->tp_new(type, args, kwargs);
        if (object != nullptr) reinterpret_cast<Object*>(object)->table = &table;
        return object;
    }
};

// A leaf class: BaseFalloff's table with the module's evaluate.
struct LeafClass : DerivedClass<BaseFalloffObject, BaseFalloffTable, "BaseFalloff"> {
    bool define(const kv::Sibling& falloffCore, PyTypeObject& type,
                decltype(BaseFalloffTable::evaluate) evaluate, newfunc construct, initproc initialise) {
        if (!DerivedClass::define(falloffCore, type, construct, initialise)) return false;
        table.evaluate = evaluate;
        return true;
    }
};

}  // namespace kalvor::falloff_core
