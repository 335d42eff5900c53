/*
 * Copies the method tables of the registered test sections into one array, adds those functions to
 * the _kvtest module, and then runs each section's bind step, stopping at the first that fails.
 */
#include "kvtest.hpp"

namespace kvtest {

std::vector<Section>& sections() {
    static std::vector<Section> all;
    return all;
}

namespace {

// PyModule_AddFunctions keeps pointers to these entries, so the vector must outlive the functions
// and must not grow afterwards.
std::vector<PyMethodDef> methods;

bool startUp(PyObject* module) {
    for (const Section& section : sections())
        for (const PyMethodDef* m = section.methods; m->ml_name != nullptr; ++m) methods.push_back(*m);
    methods.push_back({nullptr, nullptr, 0, nullptr});
    if (PyModule_AddFunctions(module, methods.data()) < 0) return false;
    for (const Section& section : sections())
        if (!section.bind()) return false;
    return true;
}

}  // namespace
}  // namespace kvtest

KV_MODULE(_kvtest, kvtest)
