// Finding polygons: index, count and remove. The searched value is converted once; candidates of
// the same length are compared as raw 32-bit memory.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list/elements.hpp"

namespace kalvor::polygon_index_list {

// Calls found(i) for each polygon equal to `value` until it returns true; false on an error.
template <class Found>
bool forEachMatch(Self* self, PyObject* value, Found&& found) {
    kv::Ref converted = kv::Ref::steal(
        PyObject_CallMethodOneArg(kv::asObject(uintegerList.type), names::fromValues.get(), value));
    if (!converted) return false;
    if (!uintegerList.check(converted.get())) {
        kv::raiseCannotConvert(converted.get(), uintegerList.type);
        return false;
    }
    // From here on no Python code runs, so the fields can be read once.
    const auto* searched = reinterpret_cast<UIntegerList*>(converted.get());
    const std::uint64_t length = static_cast<Index>(searched->length);
    const Py_ssize_t count = getLength(self);
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (i < self->polyLengths->length && self->polyLengths->data[i] != length) continue;
        Polygon polygon;
        if (!polygonAt(self, i, polygon)) return false;
        if (length > 0 && std::memcmp(self->indices->data + polygon.start, searched->data,
                                      static_cast<std::size_t>(length) * sizeof(Index)) != 0)
            continue;
        if (found(i)) break;
    }
    return true;
}

PyObject* index(Self* self, PyObject* value, bool skipOverride);
inline PyObject* pyIndex(PyObject* self, PyObject* value) { return index(asList(self), value, true); }

// The first matching position, or -1.
inline PyObject* index(Self* self, PyObject* value, bool skipOverride) {
    if (!skipOverride)
        if (auto result = overridden(self, names::index, kv::method<pyIndex>(), value)) return *result;
    Py_ssize_t position = -1;
    if (!forEachMatch(self, value, [&](Py_ssize_t i) { return position = i, true; })) return nullptr;
    return PyLong_FromSsize_t(position);
}

PyObject* count(Self* self, PyObject* value, bool skipOverride);
inline PyObject* pyCount(PyObject* self, PyObject* value) { return count(asList(self), value, true); }

inline PyObject* count(Self* self, PyObject* value, bool skipOverride) {
    if (!skipOverride)
        if (auto result = overridden(self, names::count, kv::method<pyCount>(), value)) return *result;
    Py_ssize_t matches = 0;
    if (!forEachMatch(self, value, [&](Py_ssize_t) { return ++matches, false; })) return nullptr;
    return PyLong_FromSsize_t(matches);
}

PyObject* remove(Self* self, PyObject* value, bool skipOverride);
inline PyObject* pyRemove(PyObject* self, PyObject* value) { return remove(asList(self), value, true); }

inline PyObject* raiseNotInList() { return kv::raise(PyExc_ValueError, "value is not in list"); }

// A value that cannot be converted is simply not in the list; other errors pass on.
inline PyObject* remove(Self* self, PyObject* value, bool skipOverride) {
    if (!skipOverride)
        if (auto result = overridden(self, names::remove, kv::method<pyRemove>(), value)) return *result;
    kv::Ref found = kv::Ref::steal(table.index(self, value, false));
    long long position = -1;
    if (found) position = PyLong_AsLongLong(found.get());
    if (PyErr_Occurred()) {
        if (PyErr_ExceptionMatches(PyExc_TypeError) || PyErr_ExceptionMatches(PyExc_OverflowError))
            return kv::replaceError(PyExc_ValueError, "value is not in list");
        return nullptr;
    }
    if (position == -1) return raiseNotInList();
    return table.removeElementAtIndex(self, position);
}

}  // namespace kalvor::polygon_index_list
