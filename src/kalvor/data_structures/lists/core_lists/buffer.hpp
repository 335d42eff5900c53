// Element buffers: checked byte counts over the kit's allocator.
#pragma once
#include "kit/buffer.hpp"
#include "kit/kit.hpp"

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

inline bool checkedAdd(Py_ssize_t a, Py_ssize_t b, Py_ssize_t& sum) {
    if (__builtin_add_overflow(a, b, &sum)) {
        PyErr_NoMemory();
        return false;
    }
    return true;
}

inline PyObject* raiseExported() {
    return kv::raise(PyExc_BufferError, "Existing exports of data: object cannot be re-sized");
}

}  // namespace kalvor::core_lists
