// PolygonIndexListIterator: the polygon count is read at every step, so polygons appended while
// iterating are visited, and an exhausted iterator yields again once the list has grown.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list/state.hpp"

namespace kalvor::polygon_index_list {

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
