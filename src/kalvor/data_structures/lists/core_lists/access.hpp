// Elements by index and by slice: index correction, reading, writing, removal and insertion of one
// element, the subscript routing, and reading, assigning and deleting slices with the meaning slices
// have on the interpreter's lists (the element-type-free arithmetic is the outside utils module's).
#pragma once
#include "kalvor/data_structures/lists/core_lists/storage.hpp"

#include <algorithm>
#include <cstring>

namespace kalvor::core_lists {

template <class C>
struct ItemAccess {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    // Negative indices count from the end; anything outside the list is an IndexError.
    static bool correct(const List* self, Py_ssize_t& index) {
        if (index < 0) index += self->length;
        if (index >= 0 && index < self->length) return true;
        PyErr_SetString(PyExc_IndexError, "list index out of range");
        return false;
    }

    static PyObject* tryCorrectIndex(List* self, Py_ssize_t index) {
        return correct(self, index) ? PyLong_FromSsize_t(index) : nullptr;
    }

    static PyObject* getValueAtIndex(List* self, Py_ssize_t index) {
        if (!correct(self, index)) return nullptr;
        return Intermediate<E>::make(self->data[index]);
    }

    static PyObject* setValueAtIndex(List* self, Py_ssize_t index, E value) {
        if (!correct(self, index)) return nullptr;
        self->data[index] = value;
        return kv::newNone();
    }

    // The tail moves down by one; the buffer keeps its capacity.
    static PyObject* removeValueAtIndex(List* self, Py_ssize_t index) {
        if (!correct(self, index)) return nullptr;
        std::memmove(self->data + index, self->data + index + 1,
                     static_cast<std::size_t>(self->length - index - 1) * sizeof(E));
        --self->length;
        return kv::newNone();
    }

    // Straight to the Python value: the intermediate form would round-trip the element exactly.
    // A copy, since making the value may run Python code that moves the buffer.
    static PyObject* itemAt(List* self, Py_ssize_t index) {
        if (!correct(self, index)) return nullptr;
        E element = self->data[index];
        return State<C>::table.toPyObject(self, &element);
    }

    static PyObject* subscript(PyObject* object, PyObject* key) {
        List* self = asList<C>(object);
        if (PyLong_Check(key)) {
            Py_ssize_t index = PyLong_AsSsize_t(key);
            if (index == -1 && PyErr_Occurred()) return nullptr;
            return itemAt(self, index);
        }
        if (PySlice_Check(key)) return State<C>::table.getValuesInSlice(self, key);
        return raiseExpectedKey();
    }

    // Deletion is assignment without a value.
    static int assignSubscript(PyObject* object, PyObject* key, PyObject* value) {
        List* self = asList<C>(object);
        const TableOf<C>& table = State<C>::table;
        if (PyLong_Check(key)) {
            E element{};
            // The value is converted before the key is looked at.
            if (value != nullptr && statusOf(table.tryConversion(self, value, &element)) < 0) return -1;
            Py_ssize_t index = PyLong_AsSsize_t(key);
            if (index == -1 && PyErr_Occurred()) return -1;
            if (value == nullptr) return statusOf(table.removeValueAtIndex(self, index));
            return statusOf(table.setValueAtIndex(self, index, element));
        }
        if (PySlice_Check(key)) {
            if (value == nullptr) return statusOf(table.removeValuesInSlice(self, key));
            return statusOf(table.setValuesInSlice(self, key, value));
        }
        raiseExpectedKey();
        return -1;
    }

    static PyObject* raiseExpectedKey() {
        return kv::raise(PyExc_TypeError, "Expected int or slice object");
    }

    // Sequence-protocol reads behave exactly like subscription with an int.
    static PyObject* sequenceItem(PyObject* object, Py_ssize_t position) {
        kv::Ref key = kv::Ref::steal(PyLong_FromSsize_t(position));
        if (!key) return nullptr;
        return subscript(object, key.get());
    }

    static constexpr kv::Signature<2> insertSignature{"insert", {"index", "value"}, 2};

    static PyObject* pyInsert(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
        std::array<PyObject*, 2> given;
        if (!insertSignature.bind(args, nargs, kwnames, given)) return nullptr;
        Py_ssize_t index;
        if (!kv::toIndex(given[0], index)) return nullptr;
        return insert(asList<C>(self), index, given[1], true);
    }

    // As on the interpreter's list: the position is clamped to [0, length] after a negative one
    // counts from the end.
    static PyObject* insert(List* self, Py_ssize_t index, PyObject* value, bool skipDispatch) {
        if (!skipDispatch) {
            if (auto result = kv::runOverrideWith(self->object(), names::insert.get(), kv::method<pyInsert>(),
                                                  index, value))
                return *result;
        }
        const TableOf<C>& table = State<C>::table;
        if (index >= self->length) return table.append(self, value, false);
        E element{};
        if (!succeeded(table.tryConversion(self, value, &element))) return nullptr;
        Py_ssize_t needed;
        if (!checkedAdd(self->length, 1, needed) || !succeeded(table.grow(self, needed))) return nullptr;
        if (index < 0) index = index + self->length < 0 ? 0 : index + self->length;
        // A conversion may have run Python code that shortened the list.
        if (index > self->length) index = self->length;
        std::memmove(self->data + index + 1, self->data + index,
                     static_cast<std::size_t>(self->length - index) * sizeof(E));
        self->data[index] = element;
        ++self->length;
        return kv::newNone();
    }

};

namespace slicing {

inline PyObject* raiseNotSlice(PyObject* value) {
    return kv::raise(PyExc_TypeError, "expected a slice, not %.200s", Py_TYPE(value)->tp_name);
}

inline bool plainLimit(PyObject* limit) { return limit == Py_None || PyLong_CheckExact(limit); }

// The same slice with bounds that are None or ints. Bounds with __index__ run Python code, which
// could change a list between the moment its buffer is handed over and the moment it is read.
inline kv::Ref settled(PyObject* sliceObject) {
    auto* slice = reinterpret_cast<PySliceObject*>(sliceObject);
    if (plainLimit(slice->start) && plainLimit(slice->stop) && plainLimit(slice->step))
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

// The values of a slice assignment as elements, taken before the list changes: a value that fails
// to convert leaves the list as it was, and a list assigned into itself is read before it moves.
template <class C>
class StagedValues {
public:
    using E = ElementOf<C>;
    using List = ListOf<C>;

    // A list of the class gives its elements as they are and its own length; anything else is
    // len() items converted one by one, the room for them growing as they arrive.
    bool take(List* target, PyObject* values) {
        if (isList<C>(values)) {
            List* source = asList<C>(values);
            sameClass_ = true;
            count_ = source->length;
            if (source != target) {
                elements_ = source->data;
                return true;
            }
            if (!allocate(count_)) return false;
            std::memcpy(owned_.get(), source->data, static_cast<std::size_t>(count_) * sizeof(E));
            return true;
        }
        count_ = PyObject_Length(values);
        if (count_ < 0 || !allocate(reservableCount(values, count_))) return false;
        for (Py_ssize_t i = 0; i < count_; ++i) {
            kv::Ref item = itemOf(values, i);
            if (!item || (i == room_ && !enlarge()) || !C::Conversion::from(item.get(), owned_.get() + i))
                return false;
        }
        return true;
    }

    const E* elements() const { return elements_; }
    Py_ssize_t count() const { return count_; }
    bool sameClass() const { return sameClass_; }

private:
    bool allocate(Py_ssize_t room) {
        owned_.reset(allocateElements<E>(room));
        elements_ = owned_.get();
        room_ = room;
        if (owned_) return true;
        PyErr_NoMemory();
        return false;
    }

    // Twice the room, never beyond the claimed count: only items that arrived earn more of it.
    bool enlarge() {
        const Py_ssize_t room = room_ > count_ / 2 ? count_ : 2 * room_;
        E* grown = reallocateElements(owned_.get(), room);
        if (grown == nullptr) {
            PyErr_NoMemory();
            return false;
        }
        owned_.release();
        owned_.reset(grown);
        elements_ = grown;
        room_ = room;
        return true;
    }

    // values[i]; list and tuple items directly. The count came from len(), which a subclass may
    // overstate, and a conversion may shorten a list being read.
    static kv::Ref itemOf(PyObject* values, Py_ssize_t i) {
        const bool isList = PyList_Check(values);
        if (isList || PyTuple_Check(values)) {
            kv::Ref item = isList ? heldItem<true>(values, i) : heldItem<false>(values, i);
            if (!item)
                PyErr_SetString(PyExc_IndexError,
                                isList ? "list index out of range" : "tuple index out of range");
            return item;
        }
        kv::Ref key = kv::Ref::steal(PyLong_FromSsize_t(i));
        if (!key) return kv::Ref();
        return kv::Ref::steal(PyObject_GetItem(values, key.get()));
    }

    OwnedElements<E> owned_;
    const E* elements_ = nullptr;
    Py_ssize_t count_ = 0;
    Py_ssize_t room_ = 0;
    bool sameClass_ = false;
};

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
        kv::Ref done = kv::Ref::steal(siblings.getValuesInSlice(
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
        const Py_ssize_t s = siblings.predictSliceLength(start, stop, 1);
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
        if (n > 0)
            std::memcpy(self->data + start, staged.elements(), static_cast<std::size_t>(n) * sizeof(E));
        self->length = newLength;
        return kv::newNone();
    }

    static PyObject* setValuesInExtendedSlice(List* self, Py_ssize_t start, Py_ssize_t stop,
                                              Py_ssize_t step, PyObject* values) {
        if (step == 0) return kv::raise(PyExc_ValueError, "slice step cannot be zero");
        const Py_ssize_t s = siblings.predictSliceLength(start, stop, step);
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
        kv::Ref removed = kv::Ref::steal(siblings.removeValuesInSlice(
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

};

}  // namespace kalvor::core_lists
