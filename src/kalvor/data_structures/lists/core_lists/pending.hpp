// Slots whose operation group is not built yet answer NotImplementedError, so the table layout is
// complete (siblings compile against it) while the groups land one by one.
#pragma once
#include "kalvor/data_structures/lists/core_lists/state.hpp"

namespace kalvor::lists {

template <class F>
struct Pending;

template <class... A>
struct Pending<PyObject*(A...)> {
    static PyObject* call(A...) { return kv::raise(PyExc_NotImplementedError, "not available yet"); }
};

template <class... A>
struct Pending<Py_ssize_t(A...)> {
    static Py_ssize_t call(A...) {
        PyErr_SetString(PyExc_NotImplementedError, "not available yet");
        return -1;
    }
};

template <class F>
void pending(F*& slot) {
    slot = Pending<F>::call;
}

template <class C>
struct PendingSlots {
    static void fill(TableOf<C>& t) {
        pending(t.fill), pending(t.insert), pending(t.getValuesInSlice);
        pending(t.setValuesInSlice), pending(t.removeValuesInSlice);
        pending(t.setValuesInSimpleSlice), pending(t.setValuesInExtendedSlice);
        pending(t.getValueAtIndex), pending(t.setValueAtIndex), pending(t.removeValueAtIndex);
        pending(t.reversed), pending(t.tryCorrectIndex);
    }
};

}  // namespace kalvor::lists
