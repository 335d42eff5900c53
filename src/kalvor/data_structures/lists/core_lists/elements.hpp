// The element slots: one Python value to one element, one element to a new Python value.
#pragma once
#include "kalvor/data_structures/lists/core_lists/state.hpp"

namespace kalvor::core_lists {

template <class C>
struct Elements {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    // The target is written only when the whole conversion succeeded.
    static PyObject* tryConversion(List*, PyObject* value, E* target) {
        return C::Conversion::from(value, target) ? kv::newNone() : nullptr;
    }
    static PyObject* toPyObject(List*, E* value) { return C::Conversion::toPy(value); }

    static void fill(TableOf<C>& table) {
        table.tryConversion = tryConversion;
        table.toPyObject = toPyObject;
    }
};

}  // namespace kalvor::core_lists
