// Polygons one at a time: what makes a valid polygon, appending, reading, replacing and removing
// by position, and finding by value. A value is converted into a temporary before the list changes,
// so a failing polygon leaves no trace, and a position is checked again after the conversion, which
// may have run Python code that changed the list.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list/overridable.hpp"
#include "kalvor/data_structures/lists/polygon_index_list/state.hpp"
#include "kalvor/data_structures/lists/polygon_index_list/storage.hpp"
#include "kit/claimed.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace kalvor::polygon_index_list {

// ---- validating and appending

// `item >= 0` as the interpreter compares; ints and bools answer without running Python code.
inline int notNegative(PyObject* item) {
    if (PyLong_CheckExact(item) || PyBool_Check(item)) {
        int overflow = 0;
        long long value = PyLong_AsLongLongAndOverflow(item, &overflow);
        return overflow > 0 || (overflow == 0 && value >= 0);
    }
    return PyObject_RichCompareBool(item, names::zero.get(), Py_GE);
}

// 1 valid, 0 not, -1 error: more than two items, each at least 0 and an int.
inline int validity(PyObject* value) {
    Py_ssize_t n = PyObject_Length(value);
    if (n < 0) return -1;
    if (n <= 2) return 0;
    kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(value));
    if (!iterator) return -1;
    while (kv::Ref item = kv::Ref::steal(PyIter_Next(iterator.get()))) {
        int positive = notNegative(item.get());
        if (positive <= 0) return positive;
        if (!PyLong_Check(item.get())) return 0;
    }
    return PyErr_Occurred() ? -1 : 1;
}

inline PyObject* isValueValid(Self*, PyObject* value) {
    int valid = validity(value);
    return valid < 0 ? nullptr : PyBool_FromLong(valid);
}

// `list` is the field the index is meant for; the conversion itself does not touch it.
inline bool convertIndex(UIntegerList* list, PyObject* item, Index& out) {
    return static_cast<bool>(kv::Ref::steal(uintegerList.table->tryConversion(list, item, &out)));
}

// Every item of `value`, in iteration order, as a UIntegerList stores it. The length hint may lie,
// so only a cheap part of it is reserved; the rest grows as items arrive.
inline bool collectIterated(UIntegerList* list, PyObject* value, std::vector<Index>& out) {
    kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(value));
    if (!iterator) return false;
    Py_ssize_t hint = PyObject_LengthHint(value, 0);
    if (hint < 0) return false;
    kv::reserveClaimed(out, hint);
    while (kv::Ref item = kv::Ref::steal(PyIter_Next(iterator.get()))) {
        Index converted;
        if (!convertIndex(list, item.get(), converted)) return false;
        out.push_back(converted);
    }
    return !PyErr_Occurred();
}

inline PyObject* raiseCannotAppend() {
    return kv::raise(PyExc_TypeError, "cannot append value to this list");
}

// Appends one polygon whose indices are already converted: every list has room first, so a failed
// growth leaves the list as it was.
inline PyObject* appendPolygon(Self* self, const std::vector<Index>& values) {
    UIntegerList* indices = self->indices;
    const Py_ssize_t n = static_cast<Py_ssize_t>(values.size());
    const Py_ssize_t start = indices->length;
    if (static_cast<std::uint64_t>(start) + values.size() > kMostIndices) return raiseTooLong();
    if (!reserve(indices, start + n) || !reserve(self->polyStarts, self->polyStarts->length + 1) ||
        !reserve(self->polyLengths, self->polyLengths->length + 1))
        return nullptr;
    if (n > 0) std::memcpy(indices->data + start, values.data(), values.size() * sizeof(Index));
    indices->length = start + n;
    self->polyStarts->data[self->polyStarts->length++] = static_cast<Index>(start);
    self->polyLengths->data[self->polyLengths->length++] = static_cast<Index>(n);
    return kv::newNone();
}

PyObject* append(Self* self, PyObject* value, bool skipOverride);
inline PyObject* pyAppend(PyObject* self, PyObject* value) { return append(asList(self), value, true); }

inline PyObject* append(Self* self, PyObject* value, bool skipOverride) {
    if (!skipOverride)
        if (auto result = overridden(self, names::append, kv::method<pyAppend>(), value)) return *result;
    int valid = validity(value);
    if (valid <= 0) return valid < 0 ? nullptr : raiseCannotAppend();
    std::vector<Index> converted;
    if (!collectIterated(self->indices, value, converted)) return nullptr;
    // A value that iterates differently the second time still makes no polygon under three.
    if (converted.size() <= 2) return raiseCannotAppend();
    return appendPolygon(self, converted);
}

PyObject* extend(Self* self, PyObject* values, bool skipOverride);
inline PyObject* pyExtend(PyObject* self, PyObject* values) { return extend(asList(self), values, true); }

// Polygon by polygon through append (overrides honoured): the ones before a failure stay.
inline PyObject* extend(Self* self, PyObject* values, bool skipOverride) {
    if (!skipOverride)
        if (auto result = overridden(self, names::extend, kv::method<pyExtend>(), values)) return *result;
    if (isList(values)) return table.extend_SameType(self, asList(values));
    kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(values));
    if (!iterator) return nullptr;
    while (kv::Ref item = kv::Ref::steal(PyIter_Next(iterator.get())))
        if (!kv::Ref::steal(table.append(self, item.get(), false))) return nullptr;
    return PyErr_Occurred() ? nullptr : kv::newNone();
}

// Raw copies of the other list's fields after this list's ends, then its starts shifted by this
// list's old number of indices. Every list has room before anything is written, and nothing in
// between runs Python code, so extending a list by itself copies its old contents.
inline PyObject* extend_SameType(Self* self, Self* otherList) {
    if (!isList(otherList->object())) return kv::raiseCannotConvert(otherList->object(), &listType);
    UIntegerList* targets[] = {self->indices, self->polyStarts, self->polyLengths};
    UIntegerList* sources[] = {otherList->indices, otherList->polyStarts, otherList->polyLengths};
    Py_ssize_t oldLengths[3], added[3];
    for (int i = 0; i < 3; ++i) {
        oldLengths[i] = targets[i]->length;
        added[i] = sources[i]->length;
    }
    if (static_cast<std::uint64_t>(oldLengths[0]) + static_cast<std::uint64_t>(added[0]) > kMostIndices)
        return raiseTooLong();
    for (int i = 0; i < 3; ++i)
        if (!reserve(targets[i], oldLengths[i] + added[i])) return nullptr;
    for (int i = 0; i < 3; ++i) {
        if (added[i] > 0)
            std::memcpy(targets[i]->data + oldLengths[i], sources[i]->data,
                        static_cast<std::size_t>(added[i]) * sizeof(Index));
        targets[i]->length = oldLengths[i] + added[i];
    }
    const Index shift = static_cast<Index>(oldLengths[0]);
    Index* starts = self->polyStarts->data + oldLengths[1];
    for (Py_ssize_t k = 0; k < added[1]; ++k) starts[k] += shift;
    return kv::newNone();
}

// ---- by position

inline PyObject* tryCorrectIndex(Self* self, Py_ssize_t index) {
    return correctIndex(self, index) ? PyLong_FromSsize_t(index) : nullptr;
}

inline PyObject* getElementAtIndex(Self* self, Py_ssize_t index) {
    Polygon polygon;
    if (!correctIndex(self, index) || !polygonAt(self, index, polygon)) return nullptr;
    // A copy: making the tuple may start a collection whose finalisers change the list.
    const Index* first = self->indices->data + polygon.start;
    std::vector<Index> values(first, first + polygon.length);
    kv::Ref tuple = kv::Ref::steal(PyTuple_New(polygon.length));
    if (!tuple) return nullptr;
    for (Py_ssize_t i = 0; i < polygon.length; ++i) {
        PyObject* item = PyLong_FromUnsignedLong(values[i]);
        if (item == nullptr) return nullptr;
        PyTuple_SET_ITEM(tuple.get(), i, item);
    }
    return tuple.release();
}

// The first `count` items of `value`, fetched by position. `count` is the value's own len(), which
// may lie: no polygon holds more than kMostIndices, and the room grows with the items fetched.
inline bool collectPositioned(UIntegerList* list, PyObject* value, Py_ssize_t count,
                              std::vector<Index>& out) {
    if (static_cast<std::uint64_t>(count) > kMostIndices) {
        raiseTooLong();
        return false;
    }
    kv::reserveClaimed(out, count);
    for (Py_ssize_t i = 0; i < count; ++i) {
        kv::Ref item = kv::Ref::steal(PySequence_GetItem(value, i));
        Index converted;
        if (!item || !convertIndex(list, item.get(), converted)) return false;
        out.push_back(converted);
    }
    return true;
}

// Polygon `index` becomes `values`; a different length moves the tail of `indices` and the later
// starts.
inline PyObject* replacePolygon(Self* self, Py_ssize_t index, const std::vector<Index>& values) {
    Polygon polygon;
    if (index < 0 || index >= getLength(self)) return raiseOutOfRange();
    if (!polygonAt(self, index, polygon)) return nullptr;
    UIntegerList* indices = self->indices;
    const Py_ssize_t newLength = static_cast<Py_ssize_t>(values.size());
    const Py_ssize_t difference = newLength - polygon.length;
    if (difference != 0) {
        const Py_ssize_t total = indices->length + difference;
        if (static_cast<std::uint64_t>(total) > kMostIndices) return raiseTooLong();
        if (!reserve(indices, total)) return nullptr;
        const Py_ssize_t tail = polygon.start + polygon.length;
        std::memmove(indices->data + polygon.start + newLength, indices->data + tail,
                     static_cast<std::size_t>(indices->length - tail) * sizeof(Index));
        indices->length = total;
        Index* starts = self->polyStarts->data;
        for (Py_ssize_t i = index + 1; i < self->polyStarts->length; ++i)
            starts[i] = static_cast<Index>(starts[i] + difference);
        self->polyLengths->data[index] = static_cast<Index>(newLength);
    }
    if (newLength > 0)
        std::memcpy(indices->data + polygon.start, values.data(), values.size() * sizeof(Index));
    return kv::newNone();
}

// As many items of `value` as the polygon has now.
inline PyObject* setElementAtIndex_SameLength(Self* self, Py_ssize_t index, PyObject* value) {
    Polygon polygon;
    if (index < 0 || index >= getLength(self)) return raiseOutOfRange();
    if (!polygonAt(self, index, polygon)) return nullptr;
    std::vector<Index> values;
    if (!collectPositioned(self->indices, value, polygon.length, values)) return nullptr;
    return replacePolygon(self, index, values);
}

inline PyObject* setElementAtIndex_DifferentLength(Self* self, Py_ssize_t index, PyObject* value) {
    Py_ssize_t newLength = PyObject_Length(value);
    if (newLength < 0) return nullptr;
    std::vector<Index> values;
    if (!collectPositioned(self->indices, value, newLength, values)) return nullptr;
    return replacePolygon(self, index, values);
}

// Does not validate the value: item assignment does that first.
inline PyObject* setElementAtIndex(Self* self, Py_ssize_t index, PyObject* value) {
    if (!correctIndex(self, index)) return nullptr;
    Py_ssize_t newLength = PyObject_Length(value);
    if (newLength < 0) return nullptr;
    Polygon polygon;  // len() may have run Python code that shortened the list
    if (!correctIndex(self, index) || !polygonAt(self, index, polygon)) return nullptr;
    if (newLength == polygon.length) return table.setElementAtIndex_SameLength(self, index, value);
    return table.setElementAtIndex_DifferentLength(self, index, value);
}

inline PyObject* removeElementAtIndex(Self* self, Py_ssize_t index) {
    Polygon polygon;
    if (!correctIndex(self, index) || !polygonAt(self, index, polygon)) return nullptr;
    UIntegerList* indices = self->indices;
    const Py_ssize_t tail = polygon.start + polygon.length;
    std::memmove(indices->data + polygon.start, indices->data + tail,
                 static_cast<std::size_t>(indices->length - tail) * sizeof(Index));
    indices->length -= polygon.length;
    for (UIntegerList* entries : {self->polyStarts, self->polyLengths}) {
        std::memmove(entries->data + index, entries->data + index + 1,
                     static_cast<std::size_t>(entries->length - index - 1) * sizeof(Index));
        --entries->length;
    }
    Index* starts = self->polyStarts->data;
    for (Py_ssize_t i = index; i < self->polyStarts->length; ++i)
        starts[i] = static_cast<Index>(starts[i] - polygon.length);
    return kv::newNone();
}

// ---- by value

// Calls found(i) for each polygon equal to `value` until it returns true; false on an error. The
// value is converted once; candidates of the same length are compared as raw 32-bit memory.
template <class Found>
bool forEachMatch(Self* self, PyObject* value, Found&& found) {
    kv::Ref converted = kv::Ref::steal(
        PyObject_CallMethodOneArg(kv::asObject(uintegerList.type), names::fromValues.get(), value));
    if (!converted) return false;
    if (!uintegerList.check(converted.get())) {
        kv::raiseCannotConvert(converted.get(), uintegerList.type);
        return false;
    }
    // From here on no Python code runs, so the fields can be read once.
    const auto* searched = reinterpret_cast<UIntegerList*>(converted.get());
    const std::uint64_t length = static_cast<Index>(searched->length);
    const Py_ssize_t count = getLength(self);
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (i < self->polyLengths->length && self->polyLengths->data[i] != length) continue;
        Polygon polygon;
        if (!polygonAt(self, i, polygon)) return false;
        if (length > 0 && std::memcmp(self->indices->data + polygon.start, searched->data,
                                      static_cast<std::size_t>(length) * sizeof(Index)) != 0)
            continue;
        if (found(i)) break;
    }
    return true;
}

PyObject* index(Self* self, PyObject* value, bool skipOverride);
inline PyObject* pyIndex(PyObject* self, PyObject* value) { return index(asList(self), value, true); }

// The first matching position, or -1.
inline PyObject* index(Self* self, PyObject* value, bool skipOverride) {
    if (!skipOverride)
        if (auto result = overridden(self, names::index, kv::method<pyIndex>(), value)) return *result;
    Py_ssize_t position = -1;
    if (!forEachMatch(self, value, [&](Py_ssize_t i) { return position = i, true; })) return nullptr;
    return PyLong_FromSsize_t(position);
}

PyObject* count(Self* self, PyObject* value, bool skipOverride);
inline PyObject* pyCount(PyObject* self, PyObject* value) { return count(asList(self), value, true); }

inline PyObject* count(Self* self, PyObject* value, bool skipOverride) {
    if (!skipOverride)
        if (auto result = overridden(self, names::count, kv::method<pyCount>(), value)) return *result;
    Py_ssize_t matches = 0;
    if (!forEachMatch(self, value, [&](Py_ssize_t) { return ++matches, false; })) return nullptr;
    return PyLong_FromSsize_t(matches);
}

PyObject* remove(Self* self, PyObject* value, bool skipOverride);
inline PyObject* pyRemove(PyObject* self, PyObject* value) { return remove(asList(self), value, true); }

inline PyObject* raiseNotInList() { return kv::raise(PyExc_ValueError, "value is not in list"); }

// A value that cannot be converted is simply not in the list; other errors pass on.
inline PyObject* remove(Self* self, PyObject* value, bool skipOverride) {
    if (!skipOverride)
        if (auto result = overridden(self, names::remove, kv::method<pyRemove>(), value)) return *result;
    kv::Ref found = kv::Ref::steal(table.index(self, value, false));
    long long position = -1;
    if (found) position = PyLong_AsLongLong(found.get());
    if (PyErr_Occurred()) {
        if (PyErr_ExceptionMatches(PyExc_TypeError) || PyErr_ExceptionMatches(PyExc_OverflowError))
            return kv::replaceError(PyExc_ValueError, "value is not in list");
        return nullptr;
    }
    if (position == -1) return raiseNotInList();
    return table.removeElementAtIndex(self, position);
}

}  // namespace kalvor::polygon_index_list
