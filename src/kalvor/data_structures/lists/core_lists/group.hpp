// Included by each group's file: the start-up steps of a class, defined by its assembly. A group's
// file instantiates them for its classes, and nowhere else are they made.
#pragma once
#include "kalvor/data_structures/lists/core_lists/assembly.hpp"
#include "kalvor/data_structures/lists/core_lists/class_steps.hpp"

namespace kalvor::core_lists {

template <class C>
bool ClassSteps<C>::makeConstants() {
    return Assembly<C>::makeConstants();
}

template <class C>
bool ClassSteps<C>::publish(PyObject* module) {
    return Assembly<C>::publish(module);
}

template <class C>
bool ClassSteps<C>::publishIterator(PyObject* module) {
    return Assembly<C>::publishIterator(module);
}

template <class C>
bool ClassSteps<C>::installClassMethods() {
    return Assembly<C>::installClassMethods();
}

}  // namespace kalvor::core_lists
