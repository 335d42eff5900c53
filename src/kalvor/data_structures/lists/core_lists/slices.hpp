// Reading, assigning and deleting slices, with the meaning slices have on the interpreter's lists.
// The element-type-free arithmetic is the outside utils module's.
#pragma once
#include "kalvor/data_structures/lists/core_lists/results.hpp"
#include "kalvor/data_structures/lists/core_lists/staged_values.hpp"

#include <algorithm>
#include <cstring>

namespace kalvor::core_lists {

namespace slicing {

inline PyObject* raiseNotSlice(PyObject* value) {
    return kv::raise(PyExc_TypeError, "expected a slice, not %.200s", Py_TYPE(value)->tp_name);
}

inline bool plainBound(PyObject* bound) { return bound == Py_None || PyLong_CheckExact(bound); }

// The same slice with bounds that are None or ints. Bounds with __index__ run Python code, which
// could change a list between the moment its buffer is handed over and the moment it is read.
inline kv::Ref settled(PyObject* sliceObject) {
    auto* slice = reinterpret_cast<PySliceObject*>(sliceObject);
    if (plainBound(slice->start) && plainBound(slice->stop) && plainBound(slice->step))
        return kv::Ref::borrow(sliceObject);
    Py_ssize_t start, stop, step;
    if (PySlice_Unpack(sliceObject, &start, &stop, &step) < 0) return kv::Ref();
    kv::Ref a = kv::Ref::steal(PyLong_FromSsize_t(start));
    kv::Ref b = kv::Ref::steal(PyLong_FromSsize_t(stop));
    kv::Ref c = kv::Ref::steal(PyLong_FromSsize_t(step));
    if (!a || !b || !c) return kv::Ref();
    return kv::Ref::steal(PySlice_New(a.get(), b.get(), c.get()));
}

// Whether all `count` positions start, start + step, ... lie in [0, length).
inline bool inside(Py_ssize_t length, Py_ssize_t start, Py_ssize_t step, Py_ssize_t count) {
    if (count == 0) return true;
    if (start < 0 || start >= length) return false;
    Py_ssize_t span, last;
    if (__builtin_mul_overflow(count - 1, step, &span) || __builtin_add_overflow(start, span, &last))
        return false;
    return last >= 0 && last < length;
}

}  // namespace slicing

template <class C>
struct Slices {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    // The utility copies the selection into a new buffer, which a new list adopts as it is.
    static PyObject* getValuesInSlice(List* self, PyObject* sliceObject) {
        if (!PySlice_Check(sliceObject)) return slicing::raiseNotSlice(sliceObject);
        kv::Ref slice = slicing::settled(sliceObject);
        if (!slice) return nullptr;
        void* array = nullptr;
        Py_ssize_t count = 0;
        kv::Ref done = kv::Ref::steal(bound.getValuesInSlice(
            self->data, self->length, static_cast<int>(sizeof(E)), &array, &count, slice.get()));
        if (!done) return nullptr;
        OwnedElements<E> elements(static_cast<E*>(array));
        kv::Ref created = newList<C>(0);
        if (!created) return nullptr;
        kv::Ref adopted = kv::Ref::steal(
            State<C>::table.replaceArray(asList<C>(created.get()), elements.get(), count, count));
        if (!adopted) return nullptr;
        elements.release();
        return created.release();
    }

    // Unpacking first (it may run Python code), then fitting to the length as it is afterwards. Any
    // step, 2**100 included, works as it does on the interpreter's lists.
    static bool normalise(List* self, PyObject* sliceObject, Py_ssize_t& start, Py_ssize_t& stop,
                          Py_ssize_t& step) {
        if (!PySlice_Check(sliceObject)) {
            slicing::raiseNotSlice(sliceObject);
            return false;
        }
        if (PySlice_Unpack(sliceObject, &start, &stop, &step) < 0) return false;
        PySlice_AdjustIndices(self->length, &start, &stop, step);
        return true;
    }

    static PyObject* setValuesInSlice(List* self, PyObject* sliceObject, PyObject* values) {
        Py_ssize_t start, stop, step;
        if (!normalise(self, sliceObject, start, stop, step)) return nullptr;
        if (step == 1) return State<C>::table.setValuesInSimpleSlice(self, start, stop, values);
        return State<C>::table.setValuesInExtendedSlice(self, start, stop, step, values);
    }

    // All values are converted before the list changes, so a failure leaves it as it was.
    static PyObject* setValuesInSimpleSlice(List* self, Py_ssize_t start, Py_ssize_t stop,
                                            PyObject* values) {
        StagedValues<C> staged;
        if (!staged.take(self, values)) return nullptr;
        // Fitted after the conversions, which may have run Python code that changed the list.
        const Py_ssize_t length = self->length;
        start = std::clamp<Py_ssize_t>(start, 0, length);
        stop = std::min(stop, length);
        const Py_ssize_t s = bound.predictSliceLength(start, stop, 1);
        const Py_ssize_t n = staged.count();
        Py_ssize_t newLength;
        if (__builtin_add_overflow(length - s, n, &newLength)) return PyErr_NoMemory();
        const TableOf<C>& table = State<C>::table;
        if (n > s && !succeeded(table.grow(self, newLength))) return nullptr;
        // A list of the class is written as overwrite writes it, which grows a list it fills up.
        if (staged.sameClass() && start + n >= self->capacity && !succeeded(table.grow(self, start + n)))
            return nullptr;
        std::memmove(self->data + start + n, self->data + start + s,
                     static_cast<std::size_t>(length - start - s) * sizeof(E));
        if (n > 0) std::memcpy(self->data + start, staged.elements(), static_cast<std::size_t>(n) * sizeof(E));
        self->length = newLength;
        return kv::newNone();
    }

    static PyObject* setValuesInExtendedSlice(List* self, Py_ssize_t start, Py_ssize_t stop,
                                              Py_ssize_t step, PyObject* values) {
        if (step == 0) return kv::raise(PyExc_ValueError, "slice step cannot be zero");
        const Py_ssize_t s = bound.predictSliceLength(start, stop, step);
        if (!slicing::inside(self->length, start, step, s))
            return kv::raise(PyExc_IndexError, "slice outside the list");
        Py_ssize_t n = PyObject_Length(values);
        if (n < 0) return nullptr;
        if (n != s)
            return kv::raise(PyExc_ValueError,
                             "attempt to assign sequence of size %zd to extended slice of size %zd", n, s);
        // The list itself is read from a copy, as the interpreter's lists do.
        kv::Ref source = values == self->object() ? kv::Ref::steal(State<C>::table.copy(self, true))
                                                  : kv::Ref::borrow(values);
        if (!source) return nullptr;
        kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(source.get()));
        if (!iterator) return nullptr;
        for (Py_ssize_t k = 0; k < s; ++k) {
            kv::Ref item = kv::Ref::steal(PyIter_Next(iterator.get()));
            if (!item) return PyErr_Occurred() ? nullptr : kv::newNone();
            E element{};
            if (!C::Conversion::from(item.get(), &element)) return nullptr;
            Py_ssize_t position = start + k * step;  // inside the list, checked above
            // Python code run by the iteration or the conversion may have shortened the list.
            if (position >= self->length)
                return kv::raise(PyExc_IndexError, "list index out of range");
            self->data[position] = element;
        }
        return kv::newNone();
    }

    // The buffer keeps its capacity; the utility closes the gaps in place.
    static PyObject* removeValuesInSlice(List* self, PyObject* sliceObject) {
        Py_ssize_t start, stop, step;
        if (!normalise(self, sliceObject, start, stop, step)) return nullptr;
        kv::Ref removed = kv::Ref::steal(bound.removeValuesInSlice(
            reinterpret_cast<char*>(self->data), self->length * static_cast<Py_ssize_t>(sizeof(E)),
            static_cast<Py_ssize_t>(sizeof(E)), start, stop, step));
        if (!removed) return nullptr;
        Py_ssize_t count;
        if (!kv::toIndex(removed.get(), count)) return nullptr;
        if (count < 0 || count > self->length)
            return kv::raise(PyExc_SystemError, "slice removal reported %zd of %zd elements", count,
                             self->length);
        self->length -= count;
        return kv::newNone();
    }

    static void fill(TableOf<C>& table) {
        table.getValuesInSlice = getValuesInSlice;
        table.setValuesInSlice = setValuesInSlice;
        table.removeValuesInSlice = removeValuesInSlice;
        table.setValuesInSimpleSlice = setValuesInSimpleSlice;
        table.setValuesInExtendedSlice = setValuesInExtendedSlice;
    }
};

}  // namespace kalvor::core_lists
