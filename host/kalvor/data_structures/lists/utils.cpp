#include "kalvor/data_structures/lists/utils.hpp"

#include "kit/buffer.hpp"
#include "kit/kit.hpp"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>

namespace kalvor::utils {
namespace {

using Unsigned = std::size_t;

// Magnitudes and distances in unsigned arithmetic: |PY_SSIZE_T_MIN| and stop - start over the whole
// signed range fit there, where signed arithmetic would overflow.
constexpr Unsigned magnitude(Py_ssize_t value) {
    return value < 0 ? Unsigned{0} - static_cast<Unsigned>(value) : static_cast<Unsigned>(value);
}

Py_ssize_t predictSliceLength(Py_ssize_t start, Py_ssize_t stop, Py_ssize_t step) {
    if (step == 0 || (step > 0 ? start >= stop : start <= stop)) return 0;
    Unsigned distance = step > 0 ? static_cast<Unsigned>(stop) - static_cast<Unsigned>(start)
                                 : static_cast<Unsigned>(start) - static_cast<Unsigned>(stop);
    Unsigned count = (distance - 1) / magnitude(step) + 1;
    return count > static_cast<Unsigned>(PY_SSIZE_T_MAX) ? PY_SSIZE_T_MAX
                                                          : static_cast<Py_ssize_t>(count);
}

// The element sizes of the typed lists get a copy loop with a constant size, so each copy is a few
// plain loads and stores instead of a call.
template <class Visit>
void withElementSize(Unsigned size, Visit&& visit) {
    switch (size) {
        case 1: return visit(std::integral_constant<Unsigned, 1>{});
        case 2: return visit(std::integral_constant<Unsigned, 2>{});
        case 4: return visit(std::integral_constant<Unsigned, 4>{});
        case 8: return visit(std::integral_constant<Unsigned, 8>{});
        case 12: return visit(std::integral_constant<Unsigned, 12>{});
        case 16: return visit(std::integral_constant<Unsigned, 16>{});
        case 64: return visit(std::integral_constant<Unsigned, 64>{});
        default: return visit(size);
    }
}

// Positions start, start + step, ...: `count` of them, all inside the source.
template <class Size>
void gather(const char* source, char* target, Py_ssize_t start, Py_ssize_t step, Py_ssize_t count,
            Size size) {
    Unsigned position = static_cast<Unsigned>(start);
    for (Unsigned i = 0; i < static_cast<Unsigned>(count); ++i) {
        std::memcpy(target + i * size, source + position * size, size);
        position += static_cast<Unsigned>(step);  // wraps modulo 2^64 like a signed add would
    }
}

PyObject* getValuesInSlice(void* array, Py_ssize_t length, int elementSize, void** newArray,
                           Py_ssize_t* newLength, PyObject* sliceObject) {
    if (newArray == nullptr || newLength == nullptr || sliceObject == nullptr) {
        PyErr_BadInternalCall();
        return nullptr;
    }
    Py_ssize_t arrayBytes;
    if (length < 0 || elementSize <= 0 || (array == nullptr && length > 0) ||
        __builtin_mul_overflow(length, static_cast<Py_ssize_t>(elementSize), &arrayBytes))
        return kv::raise(PyExc_ValueError, "invalid element buffer: %zd elements of %d bytes", length,
                         elementSize);
    if (!PySlice_Check(sliceObject))
        return kv::raise(PyExc_TypeError, "expected a slice, not %.200s", Py_TYPE(sliceObject)->tp_name);

    Py_ssize_t start, stop, step;
    if (PySlice_Unpack(sliceObject, &start, &stop, &step) < 0) return nullptr;
    Py_ssize_t count = PySlice_AdjustIndices(length, &start, &stop, step);

    // No overflow: count <= length. An empty slice still gets a real buffer, so null means failure.
    Unsigned bytes = static_cast<Unsigned>(count) * static_cast<Unsigned>(elementSize);
    void* buffer = kv::allocateBuffer(bytes);
    if (buffer == nullptr) return PyErr_NoMemory();
    if (count > 0) {
        const char* source = static_cast<const char*>(array);
        char* target = static_cast<char*>(buffer);
        if (step == 1)
            std::memcpy(target, source + static_cast<Unsigned>(start) * elementSize, bytes);
        else
            withElementSize(static_cast<Unsigned>(elementSize), [&](auto size) {
                gather(source, target, start, step, count, size);
            });
    }
    *newArray = buffer;
    *newLength = count;
    return kv::newNone();
}

// The lowest of the `count` positions start, start + step, ... when all of them lie in
// [0, elements); nothing when any would fall outside.
std::optional<Unsigned> lowestInside(Py_ssize_t elements, Py_ssize_t start, Py_ssize_t step,
                                     Py_ssize_t count) {
    if (start < 0 || start >= elements) return std::nullopt;
    Unsigned stride = magnitude(step);
    Unsigned room = step > 0 ? static_cast<Unsigned>(elements - 1 - start) : static_cast<Unsigned>(start);
    Unsigned span = static_cast<Unsigned>(count - 1);
    if (span > room / stride) return std::nullopt;
    return step > 0 ? static_cast<Unsigned>(start) : static_cast<Unsigned>(start) - span * stride;
}

PyObject* removeValuesInSlice(char* array, Py_ssize_t arrayLength, Py_ssize_t elementSize,
                              Py_ssize_t start, Py_ssize_t stop, Py_ssize_t step) {
    if (elementSize <= 0 || arrayLength < 0 || arrayLength % elementSize != 0 ||
        (array == nullptr && arrayLength > 0))
        return kv::raise(PyExc_ValueError, "invalid element buffer: %zd bytes of %zd-byte elements",
                         arrayLength, elementSize);
    if (step == 0) return kv::raise(PyExc_ValueError, "slice step cannot be zero");
    Py_ssize_t count = predictSliceLength(start, stop, step);
    if (count == 0) return PyLong_FromLong(0);

    Py_ssize_t elements = arrayLength / elementSize;
    std::optional<Unsigned> lowest = lowestInside(elements, start, step, count);
    if (!lowest)
        return kv::raise(PyExc_ValueError, "slice %zd:%zd:%zd does not fit a list of %zd elements",
                         start, stop, step, elements);

    // From here on every position is inside the buffer; the removed set is the same walked upwards.
    const Unsigned size = static_cast<Unsigned>(elementSize);
    const Unsigned stride = magnitude(step);
    const Unsigned total = static_cast<Unsigned>(elements);
    const Unsigned removed = static_cast<Unsigned>(count);
    Unsigned first = *lowest;
    if (stride == 1) {
        Unsigned tail = first + removed;
        std::memmove(array + first * size, array + tail * size, (total - tail) * size);
    } else {
        // Each run of kept elements between two removed ones slides down over the gaps so far.
        char* write = array + first * size;
        Unsigned gap = first;
        for (Unsigned k = 0; k < removed; ++k, gap += stride) {
            Unsigned keepFrom = gap + 1;
            Unsigned keepTo = k + 1 < removed ? gap + stride : total;
            Unsigned bytes = (keepTo - keepFrom) * size;
            std::memmove(write, array + keepFrom * size, bytes);
            write += bytes;
        }
    }
    return PyLong_FromSsize_t(count);
}

bool startUp(PyObject* module) {
    kv::Exports exports(module);
    return exports.function<PredictSliceLength>("predictSliceLength", predictSliceLength) &&
           exports.function<RemoveValuesInSlice>("removeValuesInSlice", removeValuesInSlice) &&
           exports.function<GetValuesInSlice>("getValuesInSlice", getValuesInSlice);
}

}  // namespace
}  // namespace kalvor::utils

KV_MODULE(utils, kalvor::utils)
