// Validating and appending polygons. A polygon is converted into a temporary first and the list
// changes only after every index converted, so a failing polygon leaves no trace.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list/storage.hpp"

namespace kalvor::polygon_index_list {

// `item >= 0` as the interpreter compares; ints and bools answer without running Python code.
inline int notNegative(PyObject* item) {
    if (PyLong_CheckExact(item) || PyBool_Check(item)) {
        int overflow = 0;
        long long value = PyLong_AsLongLongAndOverflow(item, &overflow);
        return overflow > 0 || (overflow == 0 && value >= 0);
    }
    return PyObject_RichCompareBool(item, names::zero.get(), Py_GE);
}

// 1 valid, 0 not, -1 error: more than two items, each at least 0 and an int.
inline int validity(PyObject* value) {
    Py_ssize_t n = PyObject_Length(value);
    if (n < 0) return -1;
    if (n <= 2) return 0;
    kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(value));
    if (!iterator) return -1;
    while (kv::Ref item = kv::Ref::steal(PyIter_Next(iterator.get()))) {
        int positive = notNegative(item.get());
        if (positive <= 0) return positive;
        if (!PyLong_Check(item.get())) return 0;
    }
    return PyErr_Occurred() ? -1 : 1;
}

inline PyObject* isValueValid(Self*, PyObject* value) {
    int valid = validity(value);
    return valid < 0 ? nullptr : PyBool_FromLong(valid);
}

// `list` is the field the index is meant for; the conversion itself does not touch it.
inline bool convertIndex(UIntegerList* list, PyObject* item, Index& out) {
    return static_cast<bool>(kv::Ref::steal(uintegerList.table->tryConversion(list, item, &out)));
}

// Every item of `value`, in iteration order, as a UIntegerList stores it. The length hint may lie,
// so only a cheap part of it is reserved; the rest grows as items arrive.
inline bool collectIterated(UIntegerList* list, PyObject* value, std::vector<Index>& out) {
    kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(value));
    if (!iterator) return false;
    Py_ssize_t hint = PyObject_LengthHint(value, 0);
    if (hint < 0) return false;
    kv::reserveClaimed(out, hint);
    while (kv::Ref item = kv::Ref::steal(PyIter_Next(iterator.get()))) {
        Index converted;
        if (!convertIndex(list, item.get(), converted)) return false;
        out.push_back(converted);
    }
    return !PyErr_Occurred();
}

inline PyObject* raiseCannotAppend() {
    return kv::raise(PyExc_TypeError, "cannot append value to this list");
}

PyObject* append(Self* self, PyObject* value, bool skipOverride);
inline PyObject* pyAppend(PyObject* self, PyObject* value) { return append(asList(self), value, true); }

inline PyObject* append(Self* self, PyObject* value, bool skipOverride) {
    if (!skipOverride)
        if (auto result = overridden(self, names::append, kv::method<pyAppend>(), value)) return *result;
    int valid = validity(value);
    if (valid <= 0) return valid < 0 ? nullptr : raiseCannotAppend();
    std::vector<Index> converted;
    if (!collectIterated(self->indices, value, converted)) return nullptr;
    // A value that iterates differently the second time still makes no polygon under three.
    if (converted.size() <= 2) return raiseCannotAppend();
    return appendPolygon(self, converted);
}

PyObject* extend(Self* self, PyObject* values, bool skipOverride);
inline PyObject* pyExtend(PyObject* self, PyObject* values) { return extend(asList(self), values, true); }

// Polygon by polygon through append (overrides honoured): the ones before a failure stay.
inline PyObject* extend(Self* self, PyObject* values, bool skipOverride) {
    if (!skipOverride)
        if (auto result = overridden(self, names::extend, kv::method<pyExtend>(), values)) return *result;
    if (isList(values)) return table.extend_SameType(self, asList(values));
    kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(values));
    if (!iterator) return nullptr;
    while (kv::Ref item = kv::Ref::steal(PyIter_Next(iterator.get())))
        if (!kv::Ref::steal(table.append(self, item.get(), false))) return nullptr;
    return PyErr_Occurred() ? nullptr : kv::newNone();
}

}  // namespace kalvor::polygon_index_list
