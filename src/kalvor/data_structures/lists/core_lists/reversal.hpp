// reversed(): a new list of the template class with the elements in the opposite order.
#pragma once
#include "kalvor/data_structures/lists/core_lists/overridable.hpp"

#include <cstdint>
#include <cstring>

namespace kalvor::core_lists {

namespace reversal {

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

}  // namespace reversal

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
            word = reversal::reverseLanes<sizeof(E)>(word);
            std::memcpy(target + i, &word, sizeof word);
        }
    }
    for (; i < n; ++i) target[i] = source[n - 1 - i];
}

template <class C>
struct Reversal {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    static PyObject* pyReversed(PyObject* self, PyObject*) { return reversed(asList<C>(self), true); }

    static PyObject* reversed(List* self, bool skipDispatch) {
        if (!skipDispatch)
            if (auto result = runOverride(self->object(), names.reversed, pyReversed))
                return checkedListResult<C>(*result, true);
        const Py_ssize_t n = self->length;
        kv::Ref created = newList<C>(n);
        if (!created) return nullptr;
        reverseCopy(self->data, asList<C>(created.get())->data, n);
        return created.release();
    }

    static void fill(TableOf<C>& table) { table.reversed = reversed; }
    static void methods(std::vector<PyMethodDef>& out) {
        out.push_back({"reversed", pyReversed, METH_NOARGS, nullptr});
    }
};

}  // namespace kalvor::core_lists
