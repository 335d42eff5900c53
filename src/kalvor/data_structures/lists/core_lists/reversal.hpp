// reversed(): a new list of the template class with the elements in the opposite order.
#pragma once
#include "kalvor/data_structures/lists/core_lists/overridable.hpp"

namespace kalvor::lists {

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
        // Whole elements as raw bytes, no conversion; a plain loop the compiler vectorises.
        const E* source = self->data;
        E* target = asList<C>(created.get())->data;
        for (Py_ssize_t i = 0; i < n; ++i) target[i] = source[n - 1 - i];
        return created.release();
    }

    static void fill(TableOf<C>& table) { table.reversed = reversed; }
    static void methods(std::vector<PyMethodDef>& out) {
        out.push_back({"reversed", pyReversed, METH_NOARGS, nullptr});
    }
};

}  // namespace kalvor::lists
