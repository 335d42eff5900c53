// One polygon by position: correcting the position, reading, replacing and removing it. Values are
// converted before the list changes, and the position is checked again after the conversion, which
// may have run Python code that changed the list.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list/appending.hpp"

namespace kalvor::polygon_index_list {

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

}  // namespace kalvor::polygon_index_list
