// The sequence protocol as scripts see it: indexing, item assignment, membership, concatenation,
// repetition, the text form, the class methods fromValues and join, and iteration.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list/state.hpp"
#include "kalvor/data_structures/lists/polygon_index_list/storage.hpp"

#include <array>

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
inline PyObject* pyGetMinIndex(PyObject* object, PyObject*) {
    return callOnIndices(object, names::getMinValue);
}
inline PyObject* pyGetMaxIndex(PyObject* object, PyObject*) {
    return callOnIndices(object, names::getMaxValue);
}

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

// ---- iteration

// PolygonIndexListIterator: the polygon count is read at every step, so polygons appended while
// iterating are visited, and an exhausted iterator yields again once the list has grown.
struct IteratorObject {
    PyObject_HEAD
    PyObject* source;  // a PolygonIndexList, never null while the iterator exists
    Py_ssize_t current;
};

inline IteratorObject* asIterator(PyObject* object) { return reinterpret_cast<IteratorObject*>(object); }

inline constexpr kv::Signature<1> iteratorSignature{kIteratorName, {"source"}, 1};

inline PyObject* constructIterator(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, 1> bound;
    if (!iteratorSignature.bind(args, kwargs, bound)) return nullptr;
    if (!isList(bound[0])) return kv::raiseArgumentType("source", &listType, bound[0]);
    PyObject* object = type->tp_alloc(type, 0);
    if (object == nullptr) return nullptr;
    asIterator(object)->source = Py_NewRef(bound[0]);
    asIterator(object)->current = 0;
    return object;
}

inline PyObject* next(PyObject* object) {
    IteratorObject* iterator = asIterator(object);
    if (iterator->current >= getLength(asList(iterator->source))) return nullptr;
    kv::Ref key = kv::Ref::steal(PyLong_FromSsize_t(iterator->current++));
    if (!key) return nullptr;
    return PyObject_GetItem(iterator->source, key.get());
}

// As with the list, no tp_clear: `source` stays valid, and cycles break at instance dictionaries.
inline int traverseIterator(PyObject* object, visitproc visit, void* arg) {
    Py_VISIT(asIterator(object)->source);
    return 0;
}

inline void releaseIterator(PyObject* object) {
    PyObject_GC_UnTrack(object);
    Py_CLEAR(asIterator(object)->source);
    Py_TYPE(object)->tp_free(object);
}

inline PyObject* iterate(PyObject* list) { return PyObject_CallOneArg(kv::asObject(&iteratorType), list); }

inline void prepareIterator(PyTypeObject& type) {
    type.tp_basicsize = sizeof(IteratorObject);
    type.tp_new = kv::slot<constructIterator>();
    type.tp_doc = kv::classDoc<iteratorSignature>;
    type.tp_dealloc = kv::slot<releaseIterator>();
    type.tp_traverse = kv::slot<traverseIterator>();
    type.tp_iter = PyObject_SelfIter;
    type.tp_iternext = kv::slot<next>();
}

}  // namespace kalvor::polygon_index_list
