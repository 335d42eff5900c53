// Per-class process-wide objects: the class, its table, its iterator class, its Python methods.
#pragma once
#include "kalvor/data_structures/lists/core_lists/classes.hpp"

#include <vector>

namespace kalvor::core_lists {

template <class C>
struct State {
    static inline PyTypeObject type = kv::makeType(C::qualifiedName, sizeof(ListOf<C>));
    static inline TableOf<C> table{};
    static inline PyTypeObject iteratorType{};
    static inline std::vector<PyMethodDef> methods;
    static inline PyNumberMethods number{};
    static inline PySequenceMethods sequence{};
    static inline PyMappingMethods mapping{};
};

template <class C>
PyTypeObject* typeOf() {
    return &State<C>::type;
}

template <class C>
ListOf<C>* asList(PyObject* object) {
    return reinterpret_cast<ListOf<C>*>(object);
}

template <class C>
bool isList(PyObject* object) {
    return PyObject_TypeCheck(object, typeOf<C>());
}

// RawList, bound at start-up: every list is created through its constructor.
inline PyTypeObject* rawListType = nullptr;

// A new list of the template class itself (storage.hpp).
template <class C>
kv::Ref newList(Py_ssize_t length);

// Created once at start-up: the arguments every list construction hands to RawList's constructor.
inline PyObject* emptyTuple = nullptr;

// Interned operation names for the override look-up.
struct Names {
    PyObject* copy;
    PyObject* clear;
    PyObject* fill;
    PyObject* append;
    PyObject* extend;
    PyObject* remove;
    PyObject* index;
    PyObject* count;
    PyObject* insert;
    PyObject* getMemoryView;
    PyObject* reversed;
};
inline Names names{};

inline bool createConstants() {
    emptyTuple = PyTuple_New(0);
    if (emptyTuple == nullptr) return false;
    const char* texts[] = {"copy",  "clear", "fill",   "append",        "extend",  "remove",
                           "index", "count", "insert", "getMemoryView", "reversed"};
    PyObject** slots[] = {&names.copy,  &names.clear, &names.fill,   &names.append,
                          &names.extend, &names.remove, &names.index, &names.count,
                          &names.insert, &names.getMemoryView, &names.reversed};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        *slots[i] = PyUnicode_InternFromString(texts[i]);
        if (*slots[i] == nullptr) return false;
    }
    return true;
}

}  // namespace kalvor::core_lists
