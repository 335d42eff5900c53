// EdgeIndicesList's own operations: the smallest and the largest vertex index of all its edges.
#pragma once
#include "kalvor/data_structures/lists/core_lists/aggregates.hpp"

#include <algorithm>
#include <type_traits>

namespace kalvor::core_lists {

template <class C>
struct EdgeIndicesMethods {
    // Both ends of every edge, in one pass; the list is not empty.
    template <class Pick>
    static PyObject* extremeIndex(PyObject* self, Pick pick) {
        const EdgeIndicesList* list = asList<EdgeIndicesListClass>(self);
        std::uint32_t best = list->data[0].v1;
        for (Py_ssize_t i = 0; i < list->length; ++i)
            best = pick(best, pick(list->data[i].v1, list->data[i].v2));
        return PyLong_FromUnsignedLong(best);
    }

    static PyObject* getMinIndex(PyObject* self, PyObject*) {
        if (asList<EdgeIndicesListClass>(self)->length == 0) return raiseNoMinimum();
        return extremeIndex(self, [](std::uint32_t a, std::uint32_t b) { return std::min(a, b); });
    }
    static PyObject* getMaxIndex(PyObject* self, PyObject*) {
        if (asList<EdgeIndicesListClass>(self)->length == 0) return raiseNoMaximum();
        return extremeIndex(self, [](std::uint32_t a, std::uint32_t b) { return std::max(a, b); });
    }

    static void methods(std::vector<PyMethodDef>& out) {
        if constexpr (std::is_same_v<C, EdgeIndicesListClass>) {
            out.push_back({"getMinIndex", getMinIndex, METH_NOARGS, nullptr});
            out.push_back({"getMaxIndex", getMaxIndex, METH_NOARGS, nullptr});
        }
    }
};

}  // namespace kalvor::core_lists
