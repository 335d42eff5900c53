// What the start-up does with each class, declared apart from the assembly: the steps of each class
// are compiled in the file of its group (core_lists/*.cpp), so that the groups build side by side
// and no one file holds all eighteen classes.
#pragma once
#include "kalvor/data_structures/lists/core_lists/classes.hpp"

namespace kalvor::core_lists {

template <class C>
struct ClassSteps {
    static bool makeConstants();
    static bool publish(PyObject* module);
    static bool publishIterator(PyObject* module);
    static bool installClassMethods();
};

}  // namespace kalvor::core_lists
