// The object and its three lists: making and releasing it, its read-only fields, reading a
// polygon, growing a list, and building new lists. Every read of a polygon checks it against the
// live lists, which a script may have changed; new lists are filled in plain buffers before any
// Python object is made, so no Python code can run between reading the source and writing the copy.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list/state.hpp"
#include "kit/buffer.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kalvor::polygon_index_list {

// ---- reading a polygon and growing a list

struct Polygon {
    Py_ssize_t start;
    Py_ssize_t length;
};

// Polygon k inside both entry lists and its indices inside `indices`, or ValueError.
inline bool polygonAt(const Self* self, Py_ssize_t k, Polygon& out) {
    if (k < 0 || k >= self->polyStarts->length || k >= self->polyLengths->length) {
        raiseInconsistent();
        return false;
    }
    std::uint64_t start = self->polyStarts->data[k], length = self->polyLengths->data[k];
    if (start + length > static_cast<std::uint64_t>(self->indices->length)) {
        raiseInconsistent();
        return false;
    }
    out = {static_cast<Py_ssize_t>(start), static_cast<Py_ssize_t>(length)};
    return true;
}

// Negative counts from the end; outside the polygons an IndexError.
inline bool correctIndex(Self* self, Py_ssize_t& index) {
    Py_ssize_t count = getLength(self);
    if (index < 0) index += count;
    if (index >= 0 && index < count) return true;
    raiseOutOfRange();
    return false;
}

// Room for `total` elements, growing as UIntegerList's grow does (to 2 × total + 1); growth never
// changes the elements or the length. A large buffer moves into a new one that is advised for huge
// pages before it is touched: realloc would move it into pages that fault one by one, which costs
// more than the copy itself.
inline bool reserve(UIntegerList* list, Py_ssize_t total) {
    if (total <= list->capacity) return true;
    const Py_ssize_t capacity = 2 * total + 1;
    const auto bytes = static_cast<std::size_t>(capacity) * sizeof(Index);
    if (list->exports > 0 || bytes < kv::kHugePageThreshold || total > PY_SSIZE_T_MAX / 8)
        return static_cast<bool>(kv::Ref::steal(uintegerList.table->grow(list, total)));
    auto* larger = static_cast<Index*>(kv::allocateBuffer(bytes));
    if (larger == nullptr) {
        PyErr_NoMemory();
        return false;
    }
    std::memcpy(larger, list->data, static_cast<std::size_t>(list->length) * sizeof(Index));
    if (kv::Ref::steal(uintegerList.table->replaceArray(list, larger, list->length, capacity))) return true;
    std::free(larger);
    return false;
}

// ---- new lists

// An element buffer from the C allocator, handed over to a UIntegerList or freed.
class Buffer {
public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { std::free(data_); }

    bool allocate(Py_ssize_t length) {
        data_ = static_cast<Index*>(kv::allocateBuffer(static_cast<std::size_t>(length) * sizeof(Index)));
        length_ = length;
        if (data_ == nullptr) PyErr_NoMemory();
        return data_ != nullptr;
    }
    bool copyOf(const UIntegerList* list) {
        if (!allocate(list->length)) return false;
        if (length_ > 0) std::memcpy(data_, list->data, static_cast<std::size_t>(length_) * sizeof(Index));
        return true;
    }
    Index* data() const { return data_; }
    Py_ssize_t length() const { return length_; }

    // Gives the buffer to `list`, which frees it from now on.
    bool handTo(UIntegerList* list) {
        if (!kv::Ref::steal(uintegerList.table->replaceArray(list, data_, length_, length_))) return false;
        data_ = nullptr;
        return true;
    }

private:
    Index* data_ = nullptr;
    Py_ssize_t length_ = 0;
};

struct Buffers {
    Buffer indices, polyStarts, polyLengths;
};

// A new list of `type` with three new fields of these lengths, zeroed when `zeroed`. The fields
// exist before the object does, so no code (a collection, a finaliser) ever sees it half made.
inline kv::Ref newList(PyTypeObject* type, Py_ssize_t indicesAmount, Py_ssize_t polygonAmount,
                       bool zeroed) {
    const Py_ssize_t lengths[] = {indicesAmount, polygonAmount, polygonAmount};
    kv::Ref fields[3];
    for (int i = 0; i < 3; ++i) {
        UIntegerList* field = uintegerList.create(lengths[i]);
        if (field == nullptr) return kv::Ref();
        fields[i] = kv::Ref::steal(field->object());
        if (zeroed && lengths[i] > 0)
            std::memset(field->data, 0, static_cast<std::size_t>(lengths[i]) * sizeof(Index));
    }
    kv::Ref object = kv::Ref::steal(type->tp_alloc(type, 0));
    if (!object) return object;
    Self* self = asList(object.get());
    self->table = &table;
    self->indices = reinterpret_cast<UIntegerList*>(fields[0].release());
    self->polyStarts = reinterpret_cast<UIntegerList*>(fields[1].release());
    self->polyLengths = reinterpret_cast<UIntegerList*>(fields[2].release());
    return object;
}

inline kv::Ref newEmptyList() { return newList(&listType, 0, 0, false); }

// A new list of this class holding the buffers.
inline PyObject* adopt(Buffers& buffers) {
    kv::Ref created = newEmptyList();
    if (!created) return nullptr;
    Self* list = asList(created.get());
    if (!buffers.indices.handTo(list->indices) || !buffers.polyStarts.handTo(list->polyStarts) ||
        !buffers.polyLengths.handTo(list->polyLengths))
        return nullptr;
    return created.release();
}

// ---- the object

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

}  // namespace kalvor::polygon_index_list
