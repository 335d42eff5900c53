// Single elements by index: correction, reading, writing, removal, insertion, and the subscript
// routing that hands slice keys on to the slice operations.
#pragma once
#include "kalvor/data_structures/lists/core_lists/buffer.hpp"
#include "kalvor/data_structures/lists/core_lists/intermediate.hpp"
#include "kalvor/data_structures/lists/core_lists/overridable.hpp"
#include "kalvor/data_structures/lists/core_lists/results.hpp"

#include <cstring>

namespace kalvor::core_lists {

// Operations on one element that report failure as null, or -1 in the assignment slot, with an
// exception set. Subscripting calls them through the method table, not directly, so a slot
// replaced by a later group takes effect here too.
template <class C>
struct ItemAccess {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    // Negative indices count from the end; anything outside the list is an IndexError.
    static bool correct(const List* self, Py_ssize_t& index) {
        // With length 5, -2 becomes 3 and passes, while -7 becomes -2 and fails. The index is
        // changed in place even on failure, so callers must not use it then.
        if (index < 0) index += self->length;
        if (index >= 0 && index < self->length) return true;
        PyErr_SetString(PyExc_IndexError, "list index out of range");
        return false;
    }

    static PyObject* tryCorrectIndex(List* self, Py_ssize_t index) {
        return correct(self, index) ? PyLong_FromSsize_t(index) : nullptr;
    }

    // Gives the intermediate form, not the element's Python object; itemAt does that last step.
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
        // With length 5 and index 1, three elements move from position 2 to 1. Source and
        // destination overlap, hence memmove; removing the last element moves nothing.
        std::memmove(self->data + index, self->data + index + 1,
                     static_cast<std::size_t>(self->length - index - 1) * sizeof(E));
        --self->length;
        return kv::newNone();
    }

    // Reads through the table slot and converts the form back to an element, so a replaced
    // getValueAtIndex also decides what subscripting returns.
    static PyObject* itemAt(List* self, Py_ssize_t index) {
        const TableOf<C>& table = State<C>::table;
        kv::Ref form = kv::Ref::steal(table.getValueAtIndex(self, index));
        if (!form) return nullptr;
        E element{};
        if (!Intermediate<E>::read(form.get(), &element)) return nullptr;
        return table.toPyObject(self, &element);
    }

    static PyObject* subscript(PyObject* object, PyObject* key) {
        List* self = asList<C>(object);
        // Subclasses of int count as well, so True reads element 1. An object that merely offers
        // __index__ gets the TypeError below.
        if (PyLong_Check(key)) {
            Py_ssize_t index = PyLong_AsSsize_t(key);
            // -1 is a valid index, so only a pending exception marks failure. An int too large for
            // Py_ssize_t therefore raises OverflowError, not IndexError.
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
            // The index is checked against the length in here, after the conversion. If the
            // conversion ran Python code that shortened the list, this ends in IndexError and not
            // in a write past the end.
            return statusOf(table.setValueAtIndex(self, index, element));
        }
        if (PySlice_Check(key)) {
            if (value == nullptr) return statusOf(table.removeValuesInSlice(self, key));
            return statusOf(table.setValuesInSlice(self, key, value));
        }
        raiseExpectedKey();
        return -1;
    }

    // Returns null so that subscript can pass it straight on; assignSubscript ignores the result
    // and returns -1.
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
        std::array<PyObject*, 2> bound;
        if (!insertSignature.bind(args, nargs, kwnames, bound)) return nullptr;
        Py_ssize_t index;
        if (!kv::toIndex(bound[0], index)) return nullptr;
        // Dispatch is skipped because this is the Python-level method itself: an override that
        // calls the base insert would otherwise be called again.
        return insert(asList<C>(self), index, bound[1], true);
    }

    // As on the interpreter's list: the position is clamped to [0, length] after a negative one
    // counts from the end.
    static PyObject* insert(List* self, Py_ssize_t index, PyObject* value, bool skipDispatch) {
        if (!skipDispatch) {
            // An override receives the index as the caller gave it, before any counting from the
            // end or clamping.
            auto call = [index, value](PyObject* override) -> PyObject* {
                kv::Ref position = kv::Ref::steal(PyLong_FromSsize_t(index));
                if (!position) return nullptr;
                PyObject* arguments[] = {position.get(), value};
                return PyObject_Vectorcall(override, arguments, 2, nullptr);
            };
            if (auto result = runOverride(self->object(), names.insert, kv::method(pyInsert), call))
                return *result;
        }
        const TableOf<C>& table = State<C>::table;
        // Covers an empty list with any index from 0 up. Dispatch stays on for this call, so a
        // subclass's append can take part in an insert at the end.
        if (index >= self->length) return table.append(self, value, false);
        E element{};
        // Converting before growing means that a value that fails leaves length and storage as
        // they were.
        if (!succeeded(table.tryConversion(self, value, &element))) return nullptr;
        Py_ssize_t needed;
        // The length is read after the conversion, which may have changed it, and the buffer
        // pointer is used only after grow, which may move the buffer.
        if (!checkedAdd(self->length, 1, needed) || !succeeded(table.grow(self, needed))) return nullptr;
        // With length 5, -2 becomes 3, so the value lands before the element that was there; -9
        // would be -4 and becomes 0.
        if (index < 0) index = index + self->length < 0 ? 0 : index + self->length;
        // A conversion may have run Python code that shortened the list.
        if (index > self->length) index = self->length;
        // Opens a gap of one: with length 5 and index 3, two elements move from 3 to 4. The room
        // for the last of them comes from the grow above.
        std::memmove(self->data + index + 1, self->data + index,
                     static_cast<std::size_t>(self->length - index) * sizeof(E));
        self->data[index] = element;
        ++self->length;
        return kv::newNone();
    }

    static void fill(TableOf<C>& table) {
        table.tryCorrectIndex = tryCorrectIndex;
        table.getValueAtIndex = getValueAtIndex;
        table.setValueAtIndex = setValueAtIndex;
        table.removeValueAtIndex = removeValueAtIndex;
        table.insert = insert;
    }

    // The slots go into the class's own mapping and sequence tables, so the type object is not
    // needed here.
    static void protocol(PyTypeObject&) {
        State<C>::mapping.mp_subscript = subscript;
        State<C>::mapping.mp_ass_subscript = assignSubscript;
        State<C>::sequence.sq_item = sequenceItem;
    }

    static void methods(std::vector<PyMethodDef>& out) {
        // The flags must match the parameters of pyInsert: an argument array with its count, and
        // the keyword names.
        out.push_back({"insert", kv::method(pyInsert), METH_FASTCALL | METH_KEYWORDS, nullptr});
    }
};

}  // namespace kalvor::core_lists
