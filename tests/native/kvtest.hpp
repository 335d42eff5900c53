// Sections of the native test module: each file binds what it tests at the module's start-up, as a
// sibling module would, and contributes its functions.
#pragma once
#include "kit/kit.hpp"

#include <cstring>
#include <vector>

namespace kvtest {

inline constexpr char kModule[] = "_kvtest";

struct Section {
    const char* name;
    const PyMethodDef* methods;  // ends with an entry whose name is null
    bool (*bind)();              // runs once at import; false fails the import
};

std::vector<Section>& sections();

struct Register {
    explicit Register(Section section) { sections().push_back(section); }
};

// The argument must be an instance of `type`, else "Cannot convert ...".
template <class Object>
Object* expect(PyObject* value, PyTypeObject* type) {
    if (PyObject_TypeCheck(value, type)) return reinterpret_cast<Object*>(value);
    kv::raiseCannotConvert(value, type);
    return nullptr;
}

// Packed elements of a bytes object, copied out; false with ValueError for a partial element.
template <class E>
bool unpack(PyObject* value, std::vector<E>& out) {
    char* bytes;
    Py_ssize_t size;
    if (PyBytes_AsStringAndSize(value, &bytes, &size) < 0) return false;
    if (size % static_cast<Py_ssize_t>(sizeof(E)) != 0)
        return kv::raise(PyExc_ValueError, "not whole elements"), false;
    out.resize(static_cast<std::size_t>(size) / sizeof(E));
    if (size > 0) std::memcpy(out.data(), bytes, static_cast<std::size_t>(size));
    return true;
}

// The elements packed into a new bytes object appended to `list`.
template <class E>
bool appendPacked(PyObject* list, const std::vector<E>& values) {
    kv::Ref bytes = kv::Ref::steal(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(values.data()),
                                                             static_cast<Py_ssize_t>(values.size() * sizeof(E))));
    return bytes && PyList_Append(list, bytes.get()) == 0;
}

}  // namespace kvtest
