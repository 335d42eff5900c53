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
    {"name", kv::slot<getText<Record, &Record::name>>(), nullptr, nullptr, nullptr},
    {"label", kv::slot<getText<Record, &Record::label>>(), nullptr, nullptr, nullptr},
    {"type", kv::slot<getText<Record, &Record::type>>(), nullptr, nullptr, nullptr},
    {"expression", kv::slot<getText<Record, &Record::expression>>(), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace kalvor::operation_texts
