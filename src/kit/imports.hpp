// Imports as a module body makes them: `from source import name` as a value, as a start-up
// constant the module's native code holds, or bound in the module's namespace as the statement in
// a Python module body binds it, so that the module's functions find it there.
#pragma once
#include "kit/names.hpp"
#include "kit/ref.hpp"

namespace kv {

// `from source import name`: the value, or ImportError naming both when the source lacks it, as the
// statement raises.
inline Ref importFrom(const char* source, PyObject* name) {
    Ref from = Ref::steal(PyImport_ImportModule(source));
    if (!from) return from;
    Ref value = Ref::steal(PyObject_GetAttr(from.get(), name));
    if (!value && PyErr_ExceptionMatches(PyExc_AttributeError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_ImportError, "cannot import name '%U' from '%s'", name, source);
    }
    return value;
}

inline Ref importFrom(const char* source, const char* name) {
    Ref text = Ref::steal(PyUnicode_FromString(name));
    if (!text) return text;
    return importFrom(source, text.get());
}

// Start-up constants of an import (kv::Constant, made by the module's start-up):
//   kv::Constant isList{kv::imported<kv::host::kSocketsInfo, "isList">};
//   kv::Constant random{kv::importedModule<"random">};
template <Name Source, Name Attribute>
PyObject* imported() {
    return importFrom(Source.text, Attribute.text).release();
}

template <Name Source>
PyObject* importedModule() {
    return PyImport_ImportModule(Source.text);
}

// `import name`, for a top-level module, bound in the module's namespace.
inline bool importModule(PyObject* module, const char* name) {
    Ref imported = Ref::steal(PyImport_ImportModule(name));
    return imported && PyObject_SetAttrString(module, name, imported.get()) == 0;
}

// `from source import name`, bound in the module's namespace.
inline bool importName(PyObject* module, const char* source, PyObject* name) {
    Ref value = importFrom(source, name);
    return value && PyObject_SetAttr(module, name, value.get()) == 0;
}

inline bool importName(PyObject* module, const char* source, const char* name) {
    Ref text = Ref::steal(PyUnicode_FromString(name));
    return text && importName(module, source, text.get());
}

namespace detail {

// The names `from source import *` binds: a copy of __all__, else the public names of the namespace.
inline Ref publicNames(PyObject* from) {
    Ref all = Ref::steal(PyObject_GetAttrString(from, "__all__"));
    if (all) return Ref::steal(PySequence_List(all.get()));
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return Ref();
    PyErr_Clear();
    Ref space = Ref::steal(PyObject_GetAttrString(from, "__dict__"));
    Ref names = space ? Ref::steal(PyMapping_Keys(space.get())) : Ref();
    Ref kept = Ref::steal(PyList_New(0));
    if (!names || !kept) return Ref();
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(names.get()); ++i) {
        PyObject* name = PyList_GET_ITEM(names.get(), i);
        if (PyUnicode_Check(name) && PyUnicode_GET_LENGTH(name) > 0 && PyUnicode_READ_CHAR(name, 0) != '_' &&
            PyList_Append(kept.get(), name) < 0)
            return Ref();
    }
    return kept;
}

}  // namespace detail

// `from source import *`: the names in the source's __all__, else every name that does not begin
// with an underscore.
inline bool importAll(PyObject* module, const char* source) {
    Ref from = Ref::steal(PyImport_ImportModule(source));
    Ref names = from ? detail::publicNames(from.get()) : Ref();
    if (!names) return false;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(names.get()); ++i) {
        PyObject* name = PyList_GET_ITEM(names.get(), i);
        if (!PyUnicode_Check(name)) {
            PyErr_Format(PyExc_TypeError, "an item of %s.__all__ must be str, not %.200s", source,
                         Py_TYPE(name)->tp_name);
            return false;
        }
        Ref value = Ref::steal(PyObject_GetAttr(from.get(), name));
        if (!value || PyObject_SetAttr(module, name, value.get()) < 0) return false;
    }
    return true;
}

}  // namespace kv
