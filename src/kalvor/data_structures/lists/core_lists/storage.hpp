// The list object and its buffer: construction and release, growth and shrinking, raw block copies,
// copy and clear, the element slots; and the operations on all elements at once: fill, reversed,
// repeated.
#pragma once
#include "kalvor/data_structures/lists/core_lists/classes.hpp"
#include "kit/buffer.hpp"
#include "kit/claimed.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kalvor::core_lists {

// elements × size as a byte count, or false when it cannot be one.
inline bool byteCount(Py_ssize_t elements, std::size_t size, std::size_t& bytes) {
    if (elements < 0) return false;
    if (__builtin_mul_overflow(static_cast<std::size_t>(elements), size, &bytes)) return false;
    return bytes <= static_cast<std::size_t>(PY_SSIZE_T_MAX);
}

// A zero-element buffer is still a real allocation, so null always means failure.
template <class E>
E* allocateElements(Py_ssize_t elements) {
    std::size_t bytes;
    if (!byteCount(elements, sizeof(E), bytes)) return nullptr;
    return static_cast<E*>(kv::allocateBuffer(bytes));
}

template <class E>
E* reallocateElements(E* data, Py_ssize_t elements) {
    std::size_t bytes;
    if (!byteCount(elements, sizeof(E), bytes)) return nullptr;
    return static_cast<E*>(kv::reallocateBuffer(data, bytes));
}

struct FreeElements {
    void operator()(void* elements) const { std::free(elements); }
};

template <class E>
using OwnedElements = std::unique_ptr<E, FreeElements>;

inline bool checkedAdd(Py_ssize_t a, Py_ssize_t b, Py_ssize_t& sum) {
    if (__builtin_add_overflow(a, b, &sum)) {
        PyErr_NoMemory();
        return false;
    }
    return true;
}

// Of a count that len() claims, what may be reserved before the items arrive. A claim may lie, so
// only a cheap part of it; a count the interpreter computes itself (an exact list's, tuple's or
// range's) whole.
inline Py_ssize_t reservableCount(PyObject* values, Py_ssize_t claimed) {
    if (PyList_CheckExact(values) || PyTuple_CheckExact(values) || PyRange_Check(values)) return claimed;
    return std::min(claimed, kv::kCheapReservation);
}

// What growth for minCapacity elements gives, or false when it is no count.
inline bool grownCapacity(Py_ssize_t minCapacity, Py_ssize_t& capacity) {
    return !__builtin_mul_overflow(minCapacity, Py_ssize_t{2}, &capacity) &&
           !__builtin_add_overflow(capacity, Py_ssize_t{1}, &capacity);
}

template <class E>
void copyElements(E* target, const E* source, Py_ssize_t n) {
    if (n > 0) std::memcpy(target, source, static_cast<std::size_t>(n) * sizeof(E));
}

inline PyObject* raiseExported() {
    return kv::raise(PyExc_BufferError, "Existing exports of data: object cannot be re-sized");
}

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

    static constexpr kv::Signature<2> signature{C::name, {"length", "capacity"}, {"0", "-1"}};

    static PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
        std::array<PyObject*, 2> given;
        if (!signature.bind(args, kwargs, given)) return nullptr;
        Py_ssize_t length = 0, capacity = -1;
        if ((given[0] && !kv::toIndex(given[0], length)) ||
            (given[1] && !kv::toIndex(given[1], capacity)))
            return nullptr;
        return create(type, length, capacity).release();
    }

    // The constructor's steps without argument parsing, for the module's own new lists.
    static kv::Ref create(PyTypeObject* type, Py_ssize_t length, Py_ssize_t capacity) {
        kv::Ref object = kv::Ref::steal(rawListType->tp_new(type, emptyTuple.get(), nullptr));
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

    // A new list of the template class with `length` unwritten elements and the room that growth
    // for all of them gives: what a new list filled through overwrite ends with.
    static kv::Ref createGrown(Py_ssize_t length) {
        Py_ssize_t capacity;
        if (!grownCapacity(length, capacity)) {
            PyErr_NoMemory();
            return kv::Ref();
        }
        return create(typeOf<C>(), length, capacity);
    }

    static void release(PyObject* object) {
        kv::PreservedError keep;
        List* self = asList<C>(object);
        std::free(self->data);
        self->data = nullptr;
        rawListType->tp_dealloc(object);
    }

    static Py_ssize_t length(PyObject* self) { return asList<C>(self)->length; }

    // Growth always goes to 2 × minCapacity + 1, and also happens when minCapacity equals capacity.
    static PyObject* grow(List* self, Py_ssize_t minCapacity) {
        if (self->capacity > minCapacity) return kv::newNone();
        if (self->exports > 0) return raiseExported();
        Py_ssize_t newCapacity;
        if (!grownCapacity(minCapacity, newCapacity)) return PyErr_NoMemory();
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
            if (!succeeded(grow(self, end))) return nullptr;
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
            if (auto result = kv::runOverride(self->object(), names::copy.get(), kv::method<pyCopy>()))
                return kv::checkedOverrideResult(*result, typeOf<C>(), false);
        // At the capacity that filling it through overwrite would grow it to, allocated once.
        const Py_ssize_t n = self->length;
        kv::Ref copied = createGrown(n);
        if (!copied) return nullptr;
        copyElements(asList<C>(copied.get())->data, self->data, n);
        return copied.release();
    }

    static PyObject* pyClear(PyObject* self, PyObject*) { return clear(asList<C>(self), true); }
    static PyObject* clear(List* self, bool skipDispatch) {
        if (!skipDispatch)
            if (auto result = kv::runOverride(self->object(), names::clear.get(), kv::method<pyClear>()))
                return *result;
        self->length = 0;
        self->table()->shrinkToLength(self);
        return kv::newNone();
    }

    static PyObject* pyStatus(PyObject* object, PyObject*) {
        List* self = asList<C>(object);
        return PyUnicode_FromFormat("Length: %zd, Capacity: %zd, Size: %zd bytes", self->length,
                                    self->capacity,
                                    self->capacity * static_cast<Py_ssize_t>(sizeof(E)));
    }

    // The target is written only when the whole conversion succeeded.
    static PyObject* tryConversion(List*, PyObject* value, E* target) {
        return C::Conversion::from(value, target) ? kv::newNone() : nullptr;
    }
    static PyObject* toPyObject(List*, E* value) { return C::Conversion::toPy(value); }
};

// A new list of the template class itself with `length` unwritten elements, as its constructor
// makes it (capacity exactly `length`).
template <class C>
kv::Ref newList(Py_ssize_t length) {
    return Storage<C>::create(typeOf<C>(), length, -1);
}

// A 64-bit word with its lanes of `Size` bytes in the opposite order.
template <std::size_t Size>
constexpr std::uint64_t reverseLanes(std::uint64_t word) {
    if constexpr (Size == 1) return __builtin_bswap64(word);
    if constexpr (Size == 2) {
        word = __builtin_bswap64(word);
        return ((word & 0x00ff00ff00ff00ffULL) << 8) | ((word >> 8) & 0x00ff00ff00ff00ffULL);
    }
    if constexpr (Size == 4) return (word << 32) | (word >> 32);
}

// Whole elements as raw bytes, no conversion. Small elements go eight bytes at a time: a word read
// from the far end with its lanes swapped.
template <class E>
void reverseCopy(const E* source, E* target, Py_ssize_t n) {
    Py_ssize_t i = 0;
    if constexpr (sizeof(E) < 8) {
        constexpr Py_ssize_t perWord = 8 / sizeof(E);
        for (; i + perWord <= n; i += perWord) {
            std::uint64_t word;
            std::memcpy(&word, source + n - i - perWord, sizeof word);
            word = reverseLanes<sizeof(E)>(word);
            std::memcpy(target + i, &word, sizeof word);
        }
    }
    for (; i < n; ++i) target[i] = source[n - 1 - i];
}

// Copies that double the filled part stop at a block that stays in the cache: doubling further
// would read back from memory what was just written there.
inline constexpr std::size_t kRepeatBlockBytes = std::size_t{128} << 10;

// target[i] = source[i % n] for i < length; n > 0.
template <class E>
void repeatInto(E* target, const E* source, Py_ssize_t n, Py_ssize_t length) {
    copyElements(target, source, n);
    Py_ssize_t block = n;
    while (block < length && static_cast<std::size_t>(block) * sizeof(E) < kRepeatBlockBytes) {
        copyElements(target + block, target, std::min(block, length - block));
        block *= 2;
    }
    // The block holds whole repetitions, so each copy of it continues the pattern.
    for (Py_ssize_t filled = block, k; filled < length; filled += k) {
        k = std::min(block, length - filled);
        copyElements(target + filled, target, k);
    }
}

template <class C>
struct WholeList {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    static PyObject* pyFill(PyObject* self, PyObject* value) { return fill(asList<C>(self), value, true); }

    // The value is converted also for an empty list, so an unconvertible one always raises.
    static PyObject* fill(List* self, PyObject* value, bool skipDispatch) {
        if (!skipDispatch)
            if (auto result = kv::runOverride(self->object(), names::fill.get(), kv::method<pyFill>(), value))
                return *result;
        E element{};
        if (!succeeded(State<C>::table.tryConversion(self, value, &element))) return nullptr;
        std::fill_n(self->data, self->length, element);
        return kv::newNone();
    }

    static PyObject* pyReversed(PyObject* self, PyObject*) { return reversed(asList<C>(self), true); }

    static PyObject* reversed(List* self, bool skipDispatch) {
        if (!skipDispatch)
            if (auto result =
                    kv::runOverride(self->object(), names::reversed.get(), kv::method<pyReversed>()))
                return kv::checkedOverrideResult(*result, typeOf<C>(), true);
        const Py_ssize_t n = self->length;
        kv::Ref created = newList<C>(n);
        if (!created) return nullptr;
        reverseCopy(self->data, asList<C>(created.get())->data, n);
        return created.release();
    }

    static constexpr kv::Signature<2> repeatedSignature =
    kv::Signature<2>{"repeated", {"length", "amount"}, {"-1", "-1"}}.keywordOnly();

    static PyObject* pyRepeated(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                PyObject* kwnames) {
        if (nargs > 0)
            return kv::raise(PyExc_TypeError, "repeated() takes exactly 0 positional arguments (%zd given)",
                             nargs);
        std::array<PyObject*, 2> given;
        if (!repeatedSignature.bind(args, 0, kwnames, given)) return nullptr;
        Py_ssize_t length = -1, amount = -1;
        if ((given[0] && !kv::toIndex(given[0], length)) || (given[1] && !kv::toIndex(given[1], amount)))
            return nullptr;
        return repeated(asList<C>(self), length, amount);
    }

    static PyObject* repeated(List* self, Py_ssize_t length, Py_ssize_t amount) {
        if (length < 0 && amount < 0)
            return kv::raise(PyExc_ValueError, "'length' or 'amount' has to be non-negative");
        if (length > 0 && amount > 0)
            return kv::raise(PyExc_ValueError, "Can only evaluate one parameter of 'length' and 'amount'");
        const Py_ssize_t sourceLength = self->length;
        if (amount >= 0 && __builtin_mul_overflow(amount, sourceLength, &length)) return PyErr_NoMemory();
        if (sourceLength == 0 && length > 0)
            return kv::raise(PyExc_ValueError, "Cannot repeat a list with zero elements to something longer");
        if (length <= sourceLength) return head(self, length);

        kv::Ref created = newList<C>(length);
        if (!created) return nullptr;
        E* target = asList<C>(created.get())->data;
        repeatInto(target, self->data, sourceLength, length);
        return created.release();
    }

    // lst[:length], a new list also when it is the whole list.
    static PyObject* head(List* self, Py_ssize_t length) {
        kv::Ref stop = kv::Ref::steal(PyLong_FromSsize_t(length));
        if (!stop) return nullptr;
        kv::Ref slice = kv::Ref::steal(PySlice_New(nullptr, stop.get(), nullptr));
        if (!slice) return nullptr;
        return State<C>::table.getValuesInSlice(self, slice.get());
    }

    // Serves lst * n and n * lst: the list's own `repeated`, which a subclass may replace, with a
    // count of n when n > 0 and of 0 otherwise.
    static PyObject* multiply(PyObject* a, PyObject* b) {
        PyObject* list = isList<C>(a) ? a : isList<C>(b) ? b : nullptr;
        if (list == nullptr) Py_RETURN_NOTIMPLEMENTED;
        PyObject* count = list == a ? b : a;
        kv::Ref zero = kv::Ref::steal(PyLong_FromLong(0));
        if (!zero) return nullptr;
        int positive = PyObject_RichCompareBool(count, zero.get(), Py_GT);
        if (positive < 0) return nullptr;
        kv::Ref method = kv::Ref::steal(PyObject_GetAttr(list, names::repeated.get()));
        if (!method) return nullptr;
        PyObject* arguments[] = {positive ? count : zero.get()};
        return PyObject_Vectorcall(method.get(), arguments, 0, amountKeyword.get());
    }
};

}  // namespace kalvor::core_lists
