// The sequence protocol as scripts see it: indexing, item assignment, membership, concatenation,
// repetition, the text form, and the class methods fromValues and join.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list/reordering.hpp"

namespace kalvor::polygon_index_list {

inline PyObject* subscript(PyObject* object, PyObject* key) {
    Self* self = asList(object);
    if (PyLong_Check(key)) {
        Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
        if (index == -1 && PyErr_Occurred()) return nullptr;
        return table.getElementAtIndex(self, index);
    }
    if (PySlice_Check(key)) return table.getValuesInSlice(self, key);
    return kv::raise(PyExc_TypeError, "expected int or slice");
}

inline PyObject* sequenceItem(PyObject* object, Py_ssize_t index) {
    return table.getElementAtIndex(asList(object), index);
}

// The value is examined before the key; deletion is not supported.
inline int assignSubscript(PyObject* object, PyObject* key, PyObject* value) {
    if (value == nullptr) {
        PyErr_SetNone(PyExc_NotImplementedError);
        return -1;
    }
    Self* self = asList(object);
    kv::Ref valid = kv::Ref::steal(table.isValueValid(self, value));
    if (!valid) return -1;
    if (valid.get() != Py_True) {
        PyErr_SetString(PyExc_TypeError, "not valid polygon indices");
        return -1;
    }
    if (!PyLong_Check(key)) {
        PyErr_SetString(PyExc_TypeError, "expected int");
        return -1;
    }
    Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
    if (index == -1 && PyErr_Occurred()) return -1;
    return kv::Ref::steal(table.setElementAtIndex(self, index, value)) ? 0 : -1;
}

// Whatever goes wrong while finding out, the answer is no.
inline int contains(PyObject* object, PyObject* value) {
    kv::Ref found = kv::Ref::steal(table.index(asList(object), value, false));
    int answer = found ? PyObject_RichCompareBool(found.get(), names::zero.get(), Py_GE) : 0;
    if (answer < 0 || PyErr_Occurred()) {
        PyErr_Clear();
        return 0;
    }
    return answer;
}

// Both operands through extend, so a sequence of polygons works on either side.
inline PyObject* add(PyObject* a, PyObject* b) {
    kv::Ref created = newEmptyList();
    if (!created) return nullptr;
    Self* list = asList(created.get());
    if (!kv::Ref::steal(table.extend(list, a, false)) || !kv::Ref::steal(table.extend(list, b, false)))
        return kv::replaceError(PyExc_NotImplementedError);
    return created.release();
}

// The list's own repeated (a subclass may replace it) with amount n when n > 0, else 0.
inline PyObject* multiply(PyObject* a, PyObject* b) {
    PyObject* list = isList(a) ? a : b;
    PyObject* count = list == a ? b : a;
    int positive = PyObject_RichCompareBool(count, names::zero.get(), Py_GT);
    if (positive < 0) return nullptr;
    kv::Ref method = kv::Ref::steal(PyObject_GetAttr(list, names::repeated.get()));
    if (!method) return nullptr;
    PyObject* arguments[] = {positive ? count : names::zero.get()};
    return PyObject_Vectorcall(method.get(), arguments, 0, names::amountOnly.get());
}

// "<PolygonIndexList [(0, 1, 2), ...]>" with every polygon, each fetched through item access.
inline PyObject* representation(PyObject* object) {
    kv::Ref polygons = kv::Ref::steal(PyList_New(0));
    if (!polygons) return nullptr;
    for (Py_ssize_t i = 0; i < getLength(asList(object)); ++i) {
        kv::Ref key = kv::Ref::steal(PyLong_FromSsize_t(i));
        if (!key) return nullptr;
        kv::Ref polygon = kv::Ref::steal(PyObject_GetItem(object, key.get()));
        if (!polygon || PyList_Append(polygons.get(), polygon.get()) < 0) return nullptr;
    }
    kv::Ref text = kv::Ref::steal(PyObject_Repr(polygons.get()));
    if (!text) return nullptr;
    return PyUnicode_FromFormat("<%s %U>", kClassName, text.get());
}

inline PyObject* callOnIndices(PyObject* object, const kv::Constant& name) {
    return PyObject_CallMethodNoArgs(asList(object)->indices->object(), name.get());
}
inline PyObject* pyGetMinIndex(PyObject* object, PyObject*) { return callOnIndices(object, names::getMinValue); }
inline PyObject* pyGetMaxIndex(PyObject* object, PyObject*) { return callOnIndices(object, names::getMaxValue); }

// Always of this class, whatever class the method is called on.
inline PyObject* pyFromValues(PyObject*, PyObject* values) {
    kv::Ref created = newEmptyList();
    if (!created || !kv::Ref::steal(table.extend(asList(created.get()), values, false))) return nullptr;
    return created.release();
}

inline PyObject* pyJoin(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    if (!kv::noKeywords("join", kwnames)) return nullptr;
    kv::Ref created = newEmptyList();
    if (!created) return nullptr;
    for (Py_ssize_t i = 0; i < nargs; ++i)
        if (!kv::Ref::steal(table.extend(asList(created.get()), args[i], false))) return nullptr;
    return created.release();
}

}  // namespace kalvor::polygon_index_list
