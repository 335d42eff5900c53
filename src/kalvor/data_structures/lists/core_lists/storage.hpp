// The list object: construction and release, growth and shrinking, raw block copies, copy, clear.
#pragma once
#include "kalvor/data_structures/lists/core_lists/buffer.hpp"
#include "kalvor/data_structures/lists/core_lists/overridable.hpp"

#include <cstdint>
#include <cstring>

namespace kalvor::core_lists {

template <class C>
struct Storage {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    static void* getPointer(RawListObject* self) { return reinterpret_cast<List*>(self)->data; }
    static int getElementSize(RawListObject*) { return static_cast<int>(sizeof(E)); }
    static Py_ssize_t getLength(RawListObject* self) { return reinterpret_cast<List*>(self)->length; }
    static Py_ssize_t getCapacity(RawListObject* self) {
        return reinterpret_cast<List*>(self)->capacity;
    }

    static constexpr kv::Signature<2> signature{C::name, {"length", "capacity"}, 0};

    static PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
        std::array<PyObject*, 2> bound;
        if (!signature.bind(args, kwargs, bound)) return nullptr;
        Py_ssize_t length = 0, capacity = -1;
        if ((bound[0] && !kv::toIndex(bound[0], length)) ||
            (bound[1] && !kv::toIndex(bound[1], capacity)))
            return nullptr;
        return create(type, length, capacity).release();
    }

    // The constructor's steps without argument parsing, for the module's own new lists.
    static kv::Ref create(PyTypeObject* type, Py_ssize_t length, Py_ssize_t capacity) {
        kv::Ref object = kv::Ref::steal(rawListType->tp_new(type, emptyTuple, nullptr));
        if (!object) return object;
        List* self = asList<C>(object.get());
        self->base.table = &State<C>::table;
        self->data = nullptr;
        self->length = self->capacity = self->exports = 0;
        if (length < 0) {
            PyErr_SetString(PyExc_ValueError, "Length has to be >= 0");
            return kv::Ref();
        }
        if (capacity < length) capacity = length;
        self->data = allocateElements<E>(capacity);
        if (self->data == nullptr) {
            PyErr_NoMemory();
            return kv::Ref();
        }
        self->length = length;
        self->capacity = capacity;
        return object;
    }

    static void release(PyObject* object) {
        kv::PreservedError keep;
        List* self = asList<C>(object);
        std::free(self->data);
        self->data = nullptr;
        rawListType->tp_dealloc(object);
    }

    // Growth always goes to 2 × minCapacity + 1, and also happens when minCapacity equals capacity.
    static PyObject* grow(List* self, Py_ssize_t minCapacity) {
        if (self->capacity > minCapacity) return kv::newNone();
        if (self->exports > 0) return raiseExported();
        Py_ssize_t newCapacity;
        if (__builtin_mul_overflow(minCapacity, Py_ssize_t{2}, &newCapacity) ||
            __builtin_add_overflow(newCapacity, Py_ssize_t{1}, &newCapacity))
            return PyErr_NoMemory();
        E* grown = reallocateElements(self->data, newCapacity);
        if (grown == nullptr) return PyErr_NoMemory();  // the old buffer and its elements stay
        self->data = grown;
        self->capacity = newCapacity;
        return kv::newNone();
    }

    static void shrinkToLength(List* self) {
        if (self->exports > 0) return;  // an exported buffer must not move
        Py_ssize_t newCapacity = self->length > 0 ? self->length : 1;
        E* shrunk = reallocateElements(self->data, newCapacity);
        if (shrunk == nullptr) return;  // keep the larger buffer, still valid
        self->data = shrunk;
        self->capacity = newCapacity;
    }

    static PyObject* replaceArray(List* self, E* newData, Py_ssize_t newLength, Py_ssize_t newCapacity) {
        if (self->exports > 0) return raiseExported();
        std::free(self->data);
        self->data = newData;
        self->length = newLength;
        self->capacity = newCapacity;
        return kv::newNone();
    }

    static PyObject* overwriteArray(List* self, E* array, Py_ssize_t arrayLength, Py_ssize_t index) {
        if (index < 0 || index > self->length || arrayLength < 0)
            return kv::raise(PyExc_IndexError, "overwrite position out of range");
        Py_ssize_t end;
        if (!checkedAdd(index, arrayLength, end)) return nullptr;
        // The source may be this list's own buffer, which growth moves.
        auto address = reinterpret_cast<std::uintptr_t>(array);
        auto start = reinterpret_cast<std::uintptr_t>(self->data);
        bool own = address >= start && address < start + self->capacity * sizeof(E);
        Py_ssize_t ownOffset = own ? array - self->data : 0;
        if (end >= self->capacity) {
            kv::Ref grown = kv::Ref::steal(grow(self, end));
            if (!grown) return nullptr;
            if (own) array = self->data + ownOffset;
        }
        if (arrayLength > 0) std::memmove(self->data + index, array, arrayLength * sizeof(E));
        if (end > self->length) self->length = end;
        return kv::newNone();
    }

    static PyObject* overwrite(List* self, List* other, Py_ssize_t index) {
        if (!isList<C>(other->object())) return kv::raiseCannotConvert(other->object(), typeOf<C>());
        return overwriteArray(self, other->data, other->length, index);
    }

    static PyObject* pyCopy(PyObject* self, PyObject*) { return copy(asList<C>(self), true); }
    static PyObject* copy(List* self, bool skipDispatch) {
        if (!skipDispatch)
            if (auto result = runOverride(self->object(), names.copy, pyCopy))
                return checkedListResult<C>(*result, false);
        kv::Ref copied = newList<C>(self->length);
        if (!copied) return nullptr;
        kv::Ref done = kv::Ref::steal(State<C>::table.overwrite(asList<C>(copied.get()), self, 0));
        if (!done) return nullptr;
        return copied.release();
    }

    static PyObject* pyClear(PyObject* self, PyObject*) { return clear(asList<C>(self), true); }
    static PyObject* clear(List* self, bool skipDispatch) {
        if (!skipDispatch)
            if (auto result = runOverride(self->object(), names.clear, pyClear)) return *result;
        self->length = 0;
        self->table()->shrinkToLength(self);
        return kv::newNone();
    }

    static Py_ssize_t length(PyObject* self) { return asList<C>(self)->length; }

    static PyObject* status(PyObject* object, PyObject*) {
        List* self = asList<C>(object);
        return PyUnicode_FromFormat("Length: %zd, Capacity: %zd, Size: %zd bytes", self->length,
                                    self->capacity,
                                    self->capacity * static_cast<Py_ssize_t>(sizeof(E)));
    }

    static void fill(TableOf<C>& table) {
        table.getPointer = getPointer;
        table.getElementSize = getElementSize;
        table.getLength = getLength;
        table.getCapacity = getCapacity;
        table.grow = grow;
        table.shrinkToLength = shrinkToLength;
        table.replaceArray = replaceArray;
        table.copy = copy;
        table.clear = clear;
        table.overwrite = overwrite;
        table.overwriteArray = overwriteArray;
    }

    static void protocol(PyTypeObject& type) {
        type.tp_new = construct;
        type.tp_dealloc = release;
        State<C>::sequence.sq_length = length;
        State<C>::mapping.mp_length = length;
    }

    static void methods(std::vector<PyMethodDef>& out) {
        out.push_back({"copy", pyCopy, METH_NOARGS, nullptr});
        out.push_back({"clear", pyClear, METH_NOARGS, nullptr});
        out.push_back({"status", status, METH_NOARGS, nullptr});
    }
};

// A new list of the template class itself with `length` unwritten elements, as its constructor
// makes it (capacity exactly `length`).
template <class C>
kv::Ref newList(Py_ssize_t length) {
    return Storage<C>::create(typeOf<C>(), length, -1);
}

}  // namespace kalvor::core_lists
