// The four texts an operation record of an operation-table node shows Python (name, label, type,
// expression): read-only, None until the record is set up.
#pragma once
#include "kit/kit.hpp"

namespace kalvor::operation_texts {

template <class Record, PyObject* Record::*field>
PyObject* getText(PyObject* object, void*) {
    PyObject* text = reinterpret_cast<Record*>(object)->*field;
    return Py_NewRef(text != nullptr ? text : Py_None);
}

template <class Record>
inline PyGetSetDef getters[] = {
    {"name", getText<Record, &Record::name>, nullptr, nullptr, nullptr},
    {"label", getText<Record, &Record::label>, nullptr, nullptr, nullptr},
    {"type", getText<Record, &Record::type>, nullptr, nullptr, nullptr},
    {"expression", getText<Record, &Record::expression>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace kalvor::operation_texts
