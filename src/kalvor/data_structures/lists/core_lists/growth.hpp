// Growing a list at its end: append, extend with its paths in order, extendList and extendTuple, and
// the operators + and +=.
//
// Each value converts into a local element first and is stored at the list's end as it is when the
// conversion returns: a conversion may run Python code that changes this very list (clears it,
// appends to it, moves its buffer), so the place and the room for the store are found afresh rather
// than assumed. A step that fails drops the values it appended again.
#pragma once
#include "kalvor/data_structures/lists/core_lists/storage.hpp"

#include <algorithm>
#include <initializer_list>

namespace kalvor::core_lists {

template <class C>
struct Growth {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    static TableOf<C>& table() { return State<C>::table; }

    // Asks grow for `total` elements, which also grows when `total` exactly fills the storage.
    static bool requestRoom(List* self, Py_ssize_t total) { return succeeded(table().grow(self, total)); }

    // Room for a store at `position`, growing as append does when the list is full there.
    static bool roomAt(List* self, Py_ssize_t position) {
        if (position < self->capacity) return true;
        Py_ssize_t needed;
        return checkedAdd(position, 1, needed) && requestRoom(self, needed);
    }

    // Room for exactly `capacity` elements, kept when there is as much already: the steps by which
    // a claimed count gets room as its items arrive.
    static bool reserveExactly(List* self, Py_ssize_t capacity) {
        if (self->capacity >= capacity) return true;
        if (self->exports > 0) return raiseExported(), false;
        E* grown = reallocateElements(self->data, capacity);
        if (grown == nullptr) return PyErr_NoMemory(), false;  // the old buffer and its elements stay
        self->data = grown;
        self->capacity = capacity;
        return true;
    }

    // Room for a store at the list's end while values that claim to reach `claimed` elements from
    // `start` arrive: twice what came so far, a cheap part at least, never beyond the claim; past
    // the claim, as append grows.
    static bool roomWithin(List* self, Py_ssize_t start, Py_ssize_t claimed) {
        const Py_ssize_t position = self->length;
        if (position < self->capacity) return true;
        if (position >= claimed) return roomAt(self, position);
        Py_ssize_t wanted;
        if (__builtin_add_overflow(position, std::max(position - start, kv::kCheapReservation), &wanted))
            wanted = claimed;
        return reserveExactly(self, std::min(wanted, claimed));
    }

    static bool storeConverted(List* self, PyObject* value, Py_ssize_t start, Py_ssize_t claimed) {
        E element;
        if (!C::Conversion::from(value, &element) || !roomWithin(self, start, claimed)) return false;
        self->data[self->length++] = element;
        return true;
    }

    static bool appendConverted(List* self, PyObject* value) {
        return storeConverted(self, value, self->length, self->length);
    }

    // The error marker, with the list cut back to `start`. Python code run meanwhile that left the
    // list shorter is left as it is: restoring would claim elements it dropped.
    static PyObject* dropAppended(List* self, Py_ssize_t start) {
        if (self->length > start) self->length = start;
        return nullptr;
    }

    static PyObject* pyAppend(PyObject* self, PyObject* value) {
        return append(asList<C>(self), value, true);
    }
    static PyObject* append(List* self, PyObject* value, bool skipDispatch) {
        if (!skipDispatch)
            if (auto result =
                    kv::runOverride(self->object(), names::append.get(), kv::method<pyAppend>(), value))
                return *result;
        if (!roomAt(self, self->length) || !appendConverted(self, value)) return nullptr;
        return kv::newNone();
    }

    // One growth for all items first; an item gone because a conversion shrank the source is an
    // IndexError.
    template <bool IsList>
    static PyObject* extendSequence(List* self, PyObject* values) {
        if (values == Py_None)
            return kv::raise(PyExc_TypeError, "object of type 'NoneType' has no len()");
        if (IsList ? !PyList_Check(values) : !PyTuple_Check(values))
            return kv::raiseCannotConvert(values, IsList ? &PyList_Type : &PyTuple_Type);
        const Py_ssize_t n = itemCount<IsList>(values);
        Py_ssize_t total;
        if (!checkedAdd(self->length, n, total) || !requestRoom(self, total)) return nullptr;
        const Py_ssize_t start = self->length;
        for (Py_ssize_t i = 0; i < n; ++i) {
            kv::Ref item = heldItem<IsList>(values, i);
            if (!item) {
                PyErr_SetString(PyExc_IndexError, "list index out of range");
                return dropAppended(self, start);
            }
            if (!appendConverted(self, item.get())) return dropAppended(self, start);
        }
        return kv::newNone();
    }

    // The values the iteration really produces are stored, those beyond the count len() claims
    // growing the list as appends would. A count that may be reserved gets its one growth up front;
    // any other claim gets room as its values arrive and, once it proved true, the room that growth
    // would have left, unless a conversion exported the buffer meanwhile: every value is stored, and
    // the up-front growth could not have failed that way.
    static PyObject* extendSized(List* self, PyObject* values) {
        const Py_ssize_t n = PyObject_Length(values);
        if (n < 0) return nullptr;
        const Py_ssize_t start = self->length;
        const bool reservable = reservableCount(values, n) == n;
        Py_ssize_t total, upFront;
        if (reservable) {
            if (!checkedAdd(start, n, total) || !requestRoom(self, total)) return nullptr;
        } else {
            if (__builtin_add_overflow(start, n, &total)) total = PY_SSIZE_T_MAX;  // no list gets there
            if (!checkedAdd(start, kv::kCheapReservation, upFront) || !reserveExactly(self, upFront))
                return nullptr;
        }
        kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(values));
        if (!iterator) return nullptr;
        while (kv::Ref item = kv::Ref::steal(PyIter_Next(iterator.get())))
            if (!storeConverted(self, item.get(), start, total)) return dropAppended(self, start);
        if (PyErr_Occurred()) return dropAppended(self, start);
        if (!reservable && self->length == total && self->exports == 0 && !requestRoom(self, total))
            return dropAppended(self, start);
        return kv::newNone();
    }

    static bool appendEach(List* self, PyObject* values) {
        kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(values));
        if (!iterator) return false;
        while (kv::Ref item = kv::Ref::steal(PyIter_Next(iterator.get())))
            if (!succeeded(table().append(self, item.get(), false))) return false;
        return !PyErr_Occurred();
    }

    static PyObject* extendByAppending(List* self, PyObject* values) {
        const Py_ssize_t start = self->length;
        if (appendEach(self, values)) return kv::newNone();
        dropAppended(self, start);
        return kv::replaceError(PyExc_TypeError, "invalid input");
    }

    static PyObject* pyExtend(PyObject* self, PyObject* values) {
        return extend(asList<C>(self), values, true);
    }
    static PyObject* extend(List* self, PyObject* values, bool skipDispatch) {
        if (!skipDispatch)
            if (auto result =
                    kv::runOverride(self->object(), names::extend.get(), kv::method<pyExtend>(), values))
                return *result;
        if (isList<C>(values)) return table().overwrite(self, asList<C>(values), self->length);
        if (PyList_Check(values)) return table().extendList(self, values);
        if (PyTuple_Check(values)) return table().extendTuple(self, values);
        if (PyObject_HasAttr(values, names::dunderLen.get())) return extendSized(self, values);
        return extendByAppending(self, values);
    }

    // The operators never answer NotImplemented: a failure is NotImplementedError with the cause as
    // its context, so the other operand's addition is not tried after it.

    // What extend(values) adds, as far as it is known without trusting len(): the count that a list
    // of the class, a Python list or a tuple holds, else what may be reserved of the claim.
    static Py_ssize_t countUpFront(PyObject* values, Py_ssize_t claimed) {
        if (isList<C>(values)) return asList<C>(values)->length;
        if (PyList_Check(values)) return PyList_GET_SIZE(values);
        if (PyTuple_Check(values)) return PyTuple_GET_SIZE(values);
        return reservableCount(values, claimed);
    }

    // A new list of the class itself with room for what is known of both operands, then extended by
    // a and by b. When their claimed lengths prove true, it ends with the room that sizing it for
    // both claims would have left.
    static PyObject* concatenate(PyObject* a, PyObject* b) {
        Py_ssize_t claimed = 0, upFront = 0;
        bool claimFits = true;
        for (PyObject* operand : {a, b}) {
            const Py_ssize_t n = PyObject_Length(operand);
            if (n < 0) return nullptr;
            if (!checkedAdd(upFront, countUpFront(operand, n), upFront)) return nullptr;
            claimFits = claimFits && !__builtin_add_overflow(claimed, n, &claimed);
        }
        kv::Ref capacity = kv::Ref::steal(PyLong_FromSsize_t(upFront));
        if (!capacity) return nullptr;
        PyObject* arguments[] = {capacity.get()};
        kv::Ref created = kv::Ref::steal(
            PyObject_Vectorcall(kv::asObject(typeOf<C>()), arguments, 0, capacityKeyword.get()));
        if (!created) return nullptr;
        List* list = asList<C>(created.get());
        for (PyObject* operand : {a, b})
            if (!succeeded(table().extend(list, operand, false))) return nullptr;
        Py_ssize_t room;
        if (claimFits && upFront != claimed && list->length == claimed && grownCapacity(claimed, room) &&
            !reserveExactly(list, room))
            return nullptr;
        return created.release();
    }

    static PyObject* add(PyObject* a, PyObject* b) {
        PyObject* result = concatenate(a, b);
        return result != nullptr ? result : kv::replaceError(PyExc_NotImplementedError);
    }

    // The interpreter calls this only with an instance of the class (or a subclass) on the left.
    static PyObject* addInPlace(PyObject* self, PyObject* other) {
        if (!succeeded(table().extend(asList<C>(self), other, false)))
            return kv::replaceError(PyExc_NotImplementedError);
        return Py_NewRef(self);
    }
};

}  // namespace kalvor::core_lists
