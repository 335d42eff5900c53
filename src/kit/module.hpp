// Module start-up: the module is created and entered in sys.modules under its full dotted name
// before anything else runs, so imports made during start-up see it; a failed start-up takes it out
// again and the import raises, leaving nothing of the module usable.
#pragma once
#include "kit/errors.hpp"
#include "kit/ref.hpp"

namespace kv {

template <class Fill>
PyObject* startModule(PyModuleDef* definition, Fill&& fill) {
    Ref module = Ref::steal(PyModule_Create(definition));
    if (!module) return nullptr;
    PyObject* modules = PyImport_GetModuleDict();
    if (PyDict_SetItemString(modules, definition->m_name, module.get()) < 0) return nullptr;
    if (!fill(module.get())) {
        if (!PyErr_Occurred())
            PyErr_Format(PyExc_ImportError, "start-up of %s failed", definition->m_name);
        PreservedError keep;
        PyObject* entered = PyDict_GetItemString(modules, definition->m_name);
        if (entered == module.get()) PyDict_DelItemString(modules, definition->m_name);
        return nullptr;
    }
    if (!PyErr_Occurred()) return module.release();
    return nullptr;
}

}  // namespace kv
