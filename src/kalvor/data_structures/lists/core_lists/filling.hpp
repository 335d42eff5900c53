// fill(value): one conversion, then every element in use set to it.
#pragma once
#include "kalvor/data_structures/lists/core_lists/overridable.hpp"
#include "kalvor/data_structures/lists/core_lists/results.hpp"

#include <algorithm>

namespace kalvor::core_lists {

template <class C>
struct Filling {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    static PyObject* pyFill(PyObject* self, PyObject* value) { return fillElements(asList<C>(self), value, true); }

    // The value is converted also for an empty list, so an unconvertible one always raises.
    static PyObject* fillElements(List* self, PyObject* value, bool skipDispatch) {
        if (!skipDispatch)
            if (auto result = runOverride(self->object(), names.fill, pyFill, value)) return *result;
        E element{};
        if (!succeeded(State<C>::table.tryConversion(self, value, &element))) return nullptr;
        std::fill_n(self->data, self->length, element);
        return kv::newNone();
    }

    static void fill(TableOf<C>& table) { table.fill = fillElements; }
    static void methods(std::vector<PyMethodDef>& out) {
        out.push_back({"fill", pyFill, METH_O, nullptr});
    }
};

}  // namespace kalvor::core_lists
