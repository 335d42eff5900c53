// The object: construction, release, the read-only fields, copying and bulk extension.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list/layout.hpp"
#include "kalvor/data_structures/lists/polygon_index_list/overridable.hpp"

namespace kalvor::polygon_index_list {

inline constexpr kv::Signature<2> constructorSignature{kClassName, {"indicesAmount", "polygonAmount"},
                                                        {"0", "0"}};

// Storage is zeroed: Python can read it before the caller has written it.
inline PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, 2> bound;
    if (!constructorSignature.bind(args, kwargs, bound)) return nullptr;
    std::int64_t indicesAmount = 0, polygonAmount = 0;
    if ((bound[0] && !kv::toInt64(bound[0], indicesAmount)) ||
        (bound[1] && !kv::toInt64(bound[1], polygonAmount)))
        return nullptr;
    return newList(type, indicesAmount, polygonAmount, true).release();
}

// The fields are never null once the object exists, so there is no tp_clear: the lists hold no
// references, and a cycle through a subclass instance breaks at its dictionary.
inline int traverse(PyObject* object, visitproc visit, void* arg) {
    Self* self = asList(object);
    Py_VISIT(self->indices);
    Py_VISIT(self->polyStarts);
    Py_VISIT(self->polyLengths);
    return 0;
}

inline void release(PyObject* object) {
    PyObject_GC_UnTrack(object);
    Self* self = asList(object);
    Py_CLEAR(self->indices);
    Py_CLEAR(self->polyStarts);
    Py_CLEAR(self->polyLengths);
    Py_TYPE(object)->tp_free(object);
}

template <UIntegerList* Self::*Field>
PyObject* field(PyObject* object, void*) {
    return Py_NewRef((asList(object)->*Field)->object());
}

inline PyGetSetDef fields[] = {
    {"indices", kv::slot<field<&Self::indices>>(), nullptr, nullptr, nullptr},
    {"polyStarts", kv::slot<field<&Self::polyStarts>>(), nullptr, nullptr, nullptr},
    {"polyLengths", kv::slot<field<&Self::polyLengths>>(), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

inline Py_ssize_t length(PyObject* object) { return getLength(asList(object)); }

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

}  // namespace kalvor::polygon_index_list
