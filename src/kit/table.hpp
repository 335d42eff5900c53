// Native types shared between modules: a class carries its method table as a capsule in its own
// dictionary, named after the class. A binder takes the class by module and name and checks that it
// is a class, that its instances have exactly the size it was built against, and that the table is
// the class's own.
#pragma once
#include "kit/exports.hpp"

#include <cstring>
#include <iterator>

namespace kv {

inline constexpr const char* kTableAttribute = "__kv_table__";

// A table is a struct of function pointers that names its slots, base slots first:
//   static constexpr const char* kSlotNames[] = {"getPointer", ...};
// Every slot must be filled: a sibling calling an empty one would crash the host. An empty slot
// fails the import, naming the class and the slot.
template <class Table>
bool checkSlots(const Table& table, const char* className) {
    constexpr std::size_t count = std::size(Table::kSlotNames);
    using Slot = void (*)();
    static_assert(sizeof(Table) == count * sizeof(Slot), "kSlotNames names every slot once");
    for (std::size_t i = 0; i < count; ++i) {
        Slot slot;
        std::memcpy(&slot, reinterpret_cast<const char*>(&table) + i * sizeof(Slot), sizeof(Slot));
        if (slot == nullptr) {
            PyErr_Format(PyExc_ImportError, "%s: method-table slot %s is empty", className,
                         Table::kSlotNames[i]);
            return false;
        }
    }
    return true;
}

// Makes the class ready, attaches its table and publishes it as a module attribute.
template <class Table>
bool publishType(PyObject* module, PyTypeObject* type, const char* attribute, const Table* table) {
    if (table != nullptr && !checkSlots(*table, type->tp_name)) return false;
    if (PyType_Ready(type) < 0) return false;
    if (table != nullptr) {
        Ref capsule = Ref::steal(PyCapsule_New(const_cast<Table*>(table), type->tp_name, nullptr));
        if (!capsule || PyDict_SetItemString(type->tp_dict, kTableAttribute, capsule.get()) < 0)
            return false;
        PyType_Modified(type);
    }
    return PyModule_AddObjectRef(module, attribute, reinterpret_cast<PyObject*>(type)) == 0;
}

// Makes a class without a method table ready and publishes it as a module attribute.
inline bool publishClass(PyObject* module, PyTypeObject* type, const char* attribute) {
    return PyType_Ready(type) == 0 &&
           PyModule_AddObjectRef(module, attribute, reinterpret_cast<PyObject*>(type)) == 0;
}

// The table a class published, or null without an exception when it has none of its own.
inline void* tableOf(PyTypeObject* type) {
    if (type->tp_dict == nullptr) return nullptr;
    PyObject* capsule = PyDict_GetItemString(type->tp_dict, kTableAttribute);
    if (capsule == nullptr || !PyCapsule_IsValid(capsule, type->tp_name)) return nullptr;
    return PyCapsule_GetPointer(capsule, type->tp_name);
}

// Binds `className` of an imported sibling as a class whose instances have exactly the size of
// `Layout`, the instance struct this module compiled against. For classes without a method table.
template <class Layout>
bool bindClass(const Sibling& sibling, const char* className, PyTypeObject*& type) {
    if (!sibling) return false;
    Ref attribute = Ref::steal(PyObject_GetAttrString(sibling.module(), className));
    if (!attribute) return false;
    if (!PyType_Check(attribute.get())) {
        PyErr_Format(PyExc_TypeError, "%s.%s is not a class", sibling.name(), className);
        return false;
    }
    auto* candidate = reinterpret_cast<PyTypeObject*>(attribute.get());
    if (candidate->tp_basicsize != static_cast<Py_ssize_t>(sizeof(Layout))) {
        PyErr_Format(PyExc_TypeError,
                     "%s.%s size changed, may indicate binary incompatibility. Expected %zd from C "
                     "header, got %zd from PyObject",
                     sibling.name(), className, static_cast<Py_ssize_t>(sizeof(Layout)),
                     candidate->tp_basicsize);
        return false;
    }
    type = candidate;  // the defining module keeps the class alive for the process
    return true;
}

// Binds a class as bindClass does, and the method table it published.
template <class Layout, class Table>
bool bindType(const Sibling& sibling, const char* className, PyTypeObject*& type, const Table*& table) {
    PyTypeObject* candidate = nullptr;
    if (!bindClass<Layout>(sibling, className, candidate)) return false;
    void* found = tableOf(candidate);
    if (found == nullptr) {
        if (!PyErr_Occurred())
            PyErr_Format(PyExc_ImportError, "%s.%s has no method table", sibling.name(), className);
        return false;
    }
    type = candidate;
    table = static_cast<const Table*>(found);
    return true;
}

}  // namespace kv
