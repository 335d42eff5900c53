// Module start-up: the module is created and entered in sys.modules under its full dotted name
// before anything else runs, so imports made during start-up see it; a failed start-up takes it out
// again and the import raises, leaving nothing of the module usable.
#pragma once
#include "kit/errors.hpp"
#include "kit/ref.hpp"

namespace kv {

template <class StartUp>
PyObject* startModule(PyModuleDef* definition, StartUp&& startUp) {
    Ref module = Ref::steal(PyModule_Create(definition));
    if (!module) return nullptr;
    PyObject* modules = PyImport_GetModuleDict();
    if (PyDict_SetItemString(modules, definition->m_name, module.get()) < 0) return nullptr;
    // A start-up that reports success with an error pending has failed all the same.
    if (startUp(module.get()) && !PyErr_Occurred()) return module.release();
    if (!PyErr_Occurred())
        PyErr_Format(PyExc_ImportError, "start-up of %s failed", definition->m_name);
    PreservedError keep;
    PyObject* entered = PyDict_GetItemString(modules, definition->m_name);
    if (entered == module.get()) PyDict_DelItemString(modules, definition->m_name);
    return nullptr;
}

}  // namespace kv

// The module's definition and entry point. `space` is the module's namespace, holding its dotted
// name kModule and `bool startUp(PyObject* module)`: KV_MODULE(number, kalvor::number).
#define KV_MODULE(leaf, space)                                                                   \
    PyMODINIT_FUNC PyInit_##leaf() {                                                             \
        static PyModuleDef definition = {PyModuleDef_HEAD_INIT, space::kModule, nullptr, -1,     \
                                         nullptr};                                               \
        return ::kv::startModule(&definition, space::startUp);                                   \
    }
