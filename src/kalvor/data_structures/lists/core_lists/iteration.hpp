// Iterators re-read the list's length and buffer at every step, so a list that changes while it is
// walked is walked as it is now.
#pragma once
#include "kalvor/data_structures/lists/core_lists/overridable.hpp"

namespace kalvor::core_lists {

struct ListIteratorObject {
    PyObject_HEAD
    PyObject* source;
    Py_ssize_t current;
};

template <class C>
struct Iteration {
    using E = ElementOf<C>;

    static ListIteratorObject* self(PyObject* object) {
        return reinterpret_cast<ListIteratorObject*>(object);
    }

    static constexpr kv::Signature<1> signature{C::iteratorShortName, {"source"}, 1};

    static PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
        std::array<PyObject*, 1> bound;
        if (!signature.bind(args, kwargs, bound)) return nullptr;
        if (!isList<C>(bound[0])) return kv::raiseArgumentType("source", typeOf<C>(), bound[0]);
        PyObject* object = type->tp_alloc(type, 0);
        if (object == nullptr) return nullptr;
        self(object)->source = Py_NewRef(bound[0]);
        self(object)->current = 0;
        return object;
    }

    static PyObject* next(PyObject* object) {
        ListIteratorObject* iterator = self(object);
        if (iterator->source == Py_None || iterator->source == nullptr) return nullptr;
        auto* list = asList<C>(iterator->source);
        if (iterator->current >= list->length) return nullptr;  // StopIteration without arguments
        // A copy: making the object may run Python code that moves the buffer. The class's own
        // conversion is what its toPyObject slot holds, called here without the indirection.
        E element = list->data[iterator->current++];
        return C::Conversion::toPy(&element);
    }

    static int traverse(PyObject* object, visitproc visit, void* arg) {
        Py_VISIT(self(object)->source);
        return 0;
    }

    static int clear(PyObject* object) {
        PyObject* old = self(object)->source;
        self(object)->source = Py_NewRef(Py_None);
        Py_XDECREF(old);
        return 0;
    }

    static void release(PyObject* object) {
        PyObject_GC_UnTrack(object);
        Py_CLEAR(self(object)->source);
        Py_TYPE(object)->tp_free(object);
    }

    // The list's __iter__: a new iterator made by calling the iterator class with the list.
    static PyObject* iterate(PyObject* list) {
        return PyObject_CallOneArg(kv::asObject(&State<C>::iteratorType), list);
    }

    static bool prepare() {
        PyTypeObject& type = State<C>::iteratorType;
        type = kv::makeType(C::iteratorName, sizeof(ListIteratorObject),
                            Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
        type.tp_new = construct;
        type.tp_dealloc = release;
        type.tp_traverse = traverse;
        type.tp_clear = clear;
        type.tp_iter = PyObject_SelfIter;
        type.tp_iternext = next;
        return PyType_Ready(&type) == 0;
    }

    static void protocol(PyTypeObject& type) { type.tp_iter = iterate; }
};

}  // namespace kalvor::core_lists
