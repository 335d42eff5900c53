// The grid values both lofts hand to the grid module, and the call into it.
#pragma once
#include "kalvor/algorithms/mesh_generation/loft/state.hpp"

namespace kalvor::loft {

// A new dict with exactly the four grid keys.
inline PyObject* gridParameters(long long xDivisions, long long yDivisions, bool joinHorizontal,
                                bool joinVertical) {
    kv::Ref parameters = kv::Ref::steal(PyDict_New());
    if (!parameters) return nullptr;
    kv::Ref x = kv::Ref::steal(PyLong_FromLongLong(xDivisions));
    kv::Ref y = kv::Ref::steal(PyLong_FromLongLong(yDivisions));
    PyObject* horizontal = joinHorizontal ? Py_True : Py_False;
    PyObject* vertical = joinVertical ? Py_True : Py_False;
    if (!x || !y || PyDict_SetItem(parameters.get(), names.xDivisions.get(), x.get()) < 0 ||
        PyDict_SetItem(parameters.get(), names.yDivisions.get(), y.get()) < 0 ||
        PyDict_SetItem(parameters.get(), names.joinHorizontal.get(), horizontal) < 0 ||
        PyDict_SetItem(parameters.get(), names.joinVertical.get(), vertical) < 0)
        return nullptr;
    return parameters.release();
}

// grid.<function>(**dict(parameters)): the grid may keep or change its keywords, never the
// caller's mapping. The result comes back unchanged.
inline PyObject* callGrid(PyObject* function, PyObject* parameters) {
    kv::Ref keywords = kv::Ref::steal(PyObject_CallOneArg(kv::asObject(&PyDict_Type), parameters));
    if (!keywords) return nullptr;
    kv::Ref callable = kv::Ref::steal(PyObject_GetAttr(bound.grid, function));
    if (!callable) return nullptr;
    return PyObject_Call(callable.get(), names.noArguments.get(), keywords.get());
}

}  // namespace kalvor::loft
