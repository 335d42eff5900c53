// Finding values: searchIndex, index, count, remove and membership. A value is converted to the
// element type first and a conversion error passes on: a value that cannot be an element is never
// reported as absent.
#pragma once
#include "kalvor/data_structures/lists/core_lists/element_equality.hpp"
#include "kalvor/data_structures/lists/core_lists/overridable.hpp"
#include "kalvor/data_structures/lists/core_lists/scans.hpp"

namespace kalvor::core_lists {

template <class C>
struct Search {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    static Py_ssize_t searchIndex(List* self, E value) {
        const E* data = self->data;
        return firstWhere(self->length, [=](Py_ssize_t i) { return equalElements<C>(data[i], value); });
    }

    static Py_ssize_t countOf(const List* self, const E& value) {
        const E* data = self->data;
        return countWhere(self->length, [=](Py_ssize_t i) { return equalElements<C>(data[i], value); });
    }

    static bool convert(PyObject* value, E& element) { return C::Conversion::from(value, &element); }

    static PyObject* raiseNotInList() { return kv::raise(PyExc_ValueError, "value not in list"); }

    // The override rule first; then the value as an element, handed to `body`.
    template <class Body>
    static PyObject* onElement(List* self, PyObject* value, bool skipDispatch, PyObject* name,
                               PyCFunction own, Body body) {
        if (!skipDispatch)
            if (auto result = runOverride(self->object(), name, own, value)) return *result;
        E element;
        if (!convert(value, element)) return nullptr;
        return body(element);
    }

    static PyObject* pyIndex(PyObject* self, PyObject* value) { return index(asList<C>(self), value, true); }
    static PyObject* index(List* self, PyObject* value, bool skipDispatch) {
        return onElement(self, value, skipDispatch, names.index, pyIndex, [self](const E& element) {
            Py_ssize_t found = searchIndex(self, element);
            return found >= 0 ? PyLong_FromSsize_t(found) : raiseNotInList();
        });
    }

    static PyObject* pyCount(PyObject* self, PyObject* value) { return count(asList<C>(self), value, true); }
    static PyObject* count(List* self, PyObject* value, bool skipDispatch) {
        return onElement(self, value, skipDispatch, names.count, pyCount, [self](const E& element) {
            return PyLong_FromSsize_t(countOf(self, element));
        });
    }

    static PyObject* pyRemove(PyObject* self, PyObject* value) { return remove(asList<C>(self), value, true); }
    static PyObject* remove(List* self, PyObject* value, bool skipDispatch) {
        return onElement(self, value, skipDispatch, names.remove, pyRemove, [self](const E& element) {
            Py_ssize_t found = searchIndex(self, element);
            if (found < 0) return raiseNotInList();
            return self->table()->removeValueAtIndex(self, found);
        });
    }

    static int contains(PyObject* self, PyObject* value) {
        E element;
        if (!convert(value, element)) return -1;
        return searchIndex(asList<C>(self), element) >= 0;
    }

    static void fill(TableOf<C>& table) {
        table.searchIndex = searchIndex;
        table.index = index;
        table.count = count;
        table.remove = remove;
    }

    static void protocol(PyTypeObject&) { State<C>::sequence.sq_contains = contains; }

    static void methods(std::vector<PyMethodDef>& out) {
        out.push_back({"index", pyIndex, METH_O, nullptr});
        out.push_back({"count", pyCount, METH_O, nullptr});
        out.push_back({"remove", pyRemove, METH_O, nullptr});
    }
};

}  // namespace kalvor::core_lists
