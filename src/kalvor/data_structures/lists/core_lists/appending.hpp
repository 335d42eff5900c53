// Growing a list at its end: append, extend with its paths in order, extendList and extendTuple.
//
// Each value converts into a local element first and is stored only after the conversion returned:
// a conversion may run Python code that changes this very list (clears it, grows it, moves its
// buffer), so the room for the store is confirmed afresh rather than assumed. `length` is raised
// only when every store of the step has succeeded.
#pragma once
#include "kalvor/data_structures/lists/core_lists/buffer.hpp"
#include "kalvor/data_structures/lists/core_lists/overridable.hpp"
#include "kalvor/data_structures/lists/core_lists/sequence_items.hpp"
#include "kit/errors.hpp"

namespace kalvor::core_lists {

template <class C>
struct Appending {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    static TableOf<C>& table() { return State<C>::table; }

    // Asks grow for `total` elements, which also grows when `total` exactly fills the storage.
    static bool requestRoom(List* self, Py_ssize_t total) {
        kv::Ref grown = kv::Ref::steal(table().grow(self, total));
        return static_cast<bool>(grown);
    }

    // Room for a store at `position`, growing as append does when the list is full there.
    static bool roomAt(List* self, Py_ssize_t position) {
        if (position < self->capacity) return true;
        Py_ssize_t needed;
        return checkedAdd(position, 1, needed) && requestRoom(self, needed);
    }

    static bool convert(PyObject* value, E& element) { return C::Conversion::from(value, &element); }

    static PyObject* pyAppend(PyObject* self, PyObject* value) {
        return append(asList<C>(self), value, true);
    }
    static PyObject* append(List* self, PyObject* value, bool skipDispatch) {
        if (!skipDispatch)
            if (auto result = runOverride(self->object(), names.append, pyAppend, value))
                return *result;
        if (!roomAt(self, self->length)) return nullptr;
        E element;
        if (!convert(value, element) || !roomAt(self, self->length)) return nullptr;
        self->data[self->length++] = element;
        return kv::newNone();
    }

    // n is fixed before the loop; an item gone because a conversion shrank the list is an IndexError.
    template <bool IsList>
    static PyObject* extendSequence(List* self, PyObject* values) {
        if (values == Py_None)
            return kv::raise(PyExc_TypeError, "object of type 'NoneType' has no len()");
        if (IsList ? !PyList_Check(values) : !PyTuple_Check(values))
            return kv::raiseCannotConvert(values, IsList ? &PyList_Type : &PyTuple_Type);
        Py_ssize_t n = itemCount<IsList>(values);
        Py_ssize_t base = self->length, total;
        if (!checkedAdd(base, n, total) || !requestRoom(self, total)) return nullptr;
        for (Py_ssize_t i = 0; i < n; ++i) {
            kv::Ref item = heldItem<IsList>(values, i);
            if (!item) return kv::raise(PyExc_IndexError, "list index out of range");
            E element;
            if (!convert(item.get(), element) || !roomAt(self, base + i)) return nullptr;
            self->data[base + i] = element;
        }
        self->length = total;
        return kv::newNone();
    }

    // One growth for the count len() reports; the length then counts the values the iteration
    // really produced, and values beyond the reported count grow the list as appends would.
    static PyObject* extendSized(List* self, PyObject* values) {
        Py_ssize_t n = PyObject_Length(values);
        if (n < 0) return nullptr;
        Py_ssize_t base = self->length, total;
        if (!checkedAdd(base, n, total) || !requestRoom(self, total)) return nullptr;
        kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(values));
        if (!iterator) return nullptr;
        Py_ssize_t end = base;
        while (kv::Ref item = kv::Ref::steal(PyIter_Next(iterator.get()))) {
            E element;
            if (!convert(item.get(), element) || !roomAt(self, end)) return nullptr;
            self->data[end++] = element;
        }
        if (PyErr_Occurred()) return nullptr;
        self->length = end;
        return kv::newNone();
    }

    static bool appendEach(List* self, PyObject* values) {
        kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(values));
        if (!iterator) return false;
        while (kv::Ref item = kv::Ref::steal(PyIter_Next(iterator.get()))) {
            kv::Ref done = kv::Ref::steal(table().append(self, item.get(), false));
            if (!done) return false;
        }
        return !PyErr_Occurred();
    }

    // Whatever fails, the values appended so far are dropped again. An override that shortened the
    // list below the remembered length is left as it is: restoring would claim elements it dropped.
    static PyObject* extendByAppending(List* self, PyObject* values) {
        Py_ssize_t remembered = self->length;
        if (appendEach(self, values)) return kv::newNone();
        if (self->length > remembered) self->length = remembered;
        return kv::replaceError(PyExc_TypeError, "invalid input");
    }

    static PyObject* pyExtend(PyObject* self, PyObject* values) {
        return extend(asList<C>(self), values, true);
    }
    static PyObject* extend(List* self, PyObject* values, bool skipDispatch) {
        if (!skipDispatch)
            if (auto result = runOverride(self->object(), names.extend, pyExtend, values))
                return *result;
        if (isList<C>(values)) return table().overwrite(self, asList<C>(values), self->length);
        if (PyList_Check(values)) return table().extendList(self, values);
        if (PyTuple_Check(values)) return table().extendTuple(self, values);
        if (PyObject_HasAttrString(values, "__len__")) return extendSized(self, values);
        return extendByAppending(self, values);
    }

    static void fill(TableOf<C>& t) {
        t.append = append;
        t.extend = extend;
        t.extendList = extendSequence<true>;
        t.extendTuple = extendSequence<false>;
    }

    static void methods(std::vector<PyMethodDef>& out) {
        out.push_back({"append", pyAppend, METH_O, nullptr});
        out.push_back({"extend", pyExtend, METH_O, nullptr});
    }
};

}  // namespace kalvor::core_lists
