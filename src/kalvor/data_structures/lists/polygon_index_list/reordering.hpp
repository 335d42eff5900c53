// New lists from this one: copy as it is, and the one reordering primitive, copyWithNewOrder, with
// what is built on it: slices, reversed and repeated only make an order list.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list/overridable.hpp"
#include "kalvor/data_structures/lists/polygon_index_list/state.hpp"
#include "kalvor/data_structures/lists/polygon_index_list/storage.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kalvor::polygon_index_list {

PyObject* copy(Self* self, bool skipOverride);
inline PyObject* pyCopy(PyObject* self, PyObject*) { return copy(asList(self), true); }

// The fields element for element, also when they do not hold a consistent layout.
inline PyObject* copy(Self* self, bool skipOverride) {
    if (!skipOverride)
        if (auto result = overridden(self, names::copy, kv::method<pyCopy>()))
            return checkedListResult(*result);
    Buffers copied;
    if (!copied.indices.copyOf(self->indices) || !copied.polyStarts.copyOf(self->polyStarts) ||
        !copied.polyLengths.copyOf(self->polyLengths))
        return nullptr;
    return adopt(copied);
}

PyObject* copyWithNewOrder(Self* self, ULongList* newOrder, bool skipOverride, PyObject* checkIndices);

// Most polygons are triangles and quads, for which a call of memcpy costs more than the copy.
inline void copyIndices(Index* target, const Index* source, Index length) {
    if (length > 8) {
        std::memcpy(target, source, length * sizeof(Index));
        return;
    }
    for (Index j = 0; j < length; ++j) target[j] = source[j];
}

inline constexpr kv::Signature<2> copyWithNewOrderSignature{"copyWithNewOrder", {"newOrder", "checkIndices"},
                                                             {"True"}};

inline PyObject* pyCopyWithNewOrder(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
    std::array<PyObject*, 2> bound;
    if (!copyWithNewOrderSignature.bind(args, nargs, kwnames, bound)) return nullptr;
    return copyWithNewOrder(asList(self), reinterpret_cast<ULongList*>(bound[0]), true, bound[1]);
}

inline PyObject* callCopyWithNewOrder(PyObject* override, PyObject* newOrder, PyObject* checkIndices) {
    if (checkIndices == nullptr) return PyObject_CallOneArg(override, newOrder);
    PyObject* arguments[] = {newOrder, checkIndices};
    return PyObject_Vectorcall(override, arguments, 2, nullptr);
}

// Every entry is checked against the polygon count in the pass that sums the lengths, whatever
// `checkIndices` says: an unchecked entry would read outside the lists. The flag keeps its meaning
// for the caller (its truth is still taken) but there is no separate maximum search to skip.
inline PyObject* copyWithNewOrder(Self* self, ULongList* newOrder, bool skipOverride,
                                  PyObject* checkIndices) {
    if (!skipOverride) {
        auto call = [&](PyObject* override) {
            return callCopyWithNewOrder(override, reinterpret_cast<PyObject*>(newOrder), checkIndices);
        };
        if (auto result = overridden(self, names::copyWithNewOrder, kv::method<pyCopyWithNewOrder>(), call))
            return checkedListResult(*result);
    }
    PyObject* order = reinterpret_cast<PyObject*>(newOrder);
    if (!ulongList.check(order)) return kv::raiseCannotConvert(order, ulongList.type);
    if (newOrder->length == 0) return newEmptyList().release();
    if (getLength(self) == 0) return raiseMissingOrderIndex();
    // Its truth may run Python code: everything below is read afterwards.
    if (checkIndices != nullptr && PyObject_IsTrue(checkIndices) < 0) return nullptr;
    const Py_ssize_t count = getLength(self);

    // No Python code runs from here until the new list is made from the filled buffers.
    const Py_ssize_t n = newOrder->length;
    const unsigned long* positions = newOrder->data;
    // Positions are below the count and inside both entry lists; each polygon inside `indices`.
    const std::uint64_t readable = std::min({static_cast<std::uint64_t>(count),
                                             static_cast<std::uint64_t>(self->polyStarts->length),
                                             static_cast<std::uint64_t>(self->polyLengths->length)});
    const std::uint64_t indexCount = static_cast<std::uint64_t>(self->indices->length);
    const Index* checkedStarts = self->polyStarts->data;
    const Index* checkedLengths = self->polyLengths->data;
    std::uint64_t total = 0;
    for (Py_ssize_t i = 0; i < n; ++i) {
        const std::uint64_t k = positions[i];
        if (k >= static_cast<std::uint64_t>(count)) return raiseMissingOrderIndex();
        if (k >= readable) return raiseInconsistent();
        const std::uint64_t length = checkedLengths[k];
        if (checkedStarts[k] + length > indexCount) return raiseInconsistent();
        total += length;
        if (total > kMostIndices) return raiseTooLong();
    }
    Buffers created;
    if (!created.indices.allocate(static_cast<Py_ssize_t>(total)) || !created.polyStarts.allocate(n) ||
        !created.polyLengths.allocate(n))
        return nullptr;
    const Index* sourceIndices = self->indices->data;
    const Index* sourceStarts = self->polyStarts->data;
    const Index* sourceLengths = self->polyLengths->data;
    Index* indices = created.indices.data();
    Index* starts = created.polyStarts.data();
    Index* lengths = created.polyLengths.data();
    Index position = 0;
    for (Py_ssize_t i = 0; i < n; ++i) {
        const unsigned long k = positions[i];
        const Index length = sourceLengths[k];
        starts[i] = position;
        lengths[i] = length;
        copyIndices(indices + position, sourceIndices + sourceStarts[k], length);
        position += length;
    }
    return adopt(created);
}

// A new ULongList of `length` positions written by `position(i)`.
template <class Position>
kv::Ref orderList(Py_ssize_t length, Position&& position) {
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(ulongList.create(length)));
    if (!created) return created;
    unsigned long* data = reinterpret_cast<ULongList*>(created.get())->data;
    for (Py_ssize_t i = 0; i < length; ++i) data[i] = position(i);
    return created;
}

// The reordering every derived operation ends in: its own orders are in range.
inline PyObject* reorder(Self* self, kv::Ref order) {
    if (!order) return nullptr;
    return table.copyWithNewOrder(self, reinterpret_cast<ULongList*>(order.get()), false, Py_False);
}

inline PyObject* getValuesInSlice(Self* self, PyObject* sliceObject) {
    if (!PySlice_Check(sliceObject))
        return kv::raiseCannotConvert(sliceObject, &PySlice_Type);
    Py_ssize_t start, stop, step;
    if (PySlice_Unpack(sliceObject, &start, &stop, &step) < 0) return nullptr;
    Py_ssize_t length = PySlice_AdjustIndices(getLength(self), &start, &stop, step);
    return reorder(self, orderList(length, [=](Py_ssize_t i) { return start + i * step; }));
}

inline PyObject* pyReversed(PyObject* object, PyObject*) {
    Self* self = asList(object);
    const Py_ssize_t n = getLength(self);
    return reorder(self, orderList(n, [n](Py_ssize_t i) { return n - 1 - i; }));
}

inline constexpr kv::Signature<2> repeatedSignature =
    kv::Signature<2>{"repeated", {"length", "amount"}, {"-1", "-1"}}.keywordOnly();

// The positions 0 … n − 1 repeated by ULongList's own repeated, which decides every argument case.
inline PyObject* pyRepeated(PyObject* object, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    if (nargs > 0)
        return kv::raise(PyExc_TypeError, "repeated() takes exactly 0 positional arguments (%zd given)",
                         nargs);
    std::array<PyObject*, 2> bound;
    if (!repeatedSignature.bind(args, 0, kwnames, bound)) return nullptr;
    Py_ssize_t length = -1, amount = -1;
    if ((bound[0] && !kv::toIndex(bound[0], length)) || (bound[1] && !kv::toIndex(bound[1], amount)))
        return nullptr;
    Self* self = asList(object);
    kv::Ref positions = orderList(getLength(self), [](Py_ssize_t i) { return i; });
    if (!positions) return nullptr;
    kv::Ref method = kv::Ref::steal(PyObject_GetAttr(positions.get(), names::repeated.get()));
    kv::Ref lengthValue = kv::Ref::steal(PyLong_FromSsize_t(length));
    kv::Ref amountValue = kv::Ref::steal(PyLong_FromSsize_t(amount));
    if (!method || !lengthValue || !amountValue) return nullptr;
    PyObject* arguments[] = {lengthValue.get(), amountValue.get()};
    kv::Ref order =
        kv::Ref::steal(PyObject_Vectorcall(method.get(), arguments, 0, names::lengthAndAmount.get()));
    if (order && !ulongList.check(order.get())) return kv::raiseCannotConvert(order.get(), ulongList.type);
    return reorder(self, std::move(order));
}

}  // namespace kalvor::polygon_index_list
