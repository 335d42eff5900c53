#include "kvtest.hpp"

namespace kvtest {

std::vector<Section>& sections() {
    static std::vector<Section> all;
    return all;
}

namespace {

std::vector<PyMethodDef> methods;
PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT, "_kvtest", nullptr, -1, nullptr};

}  // namespace
}  // namespace kvtest

PyMODINIT_FUNC PyInit__kvtest() {
    using namespace kvtest;
    for (const Section& section : sections())
        for (const PyMethodDef* m = section.methods; m->ml_name != nullptr; ++m) methods.push_back(*m);
    methods.push_back({nullptr, nullptr, 0, nullptr});
    moduleDef.m_methods = methods.data();
    return kv::startModule(&moduleDef, [](PyObject*) {
        for (const Section& section : sections())
            if (!section.bind()) return false;
        return true;
    });
}
