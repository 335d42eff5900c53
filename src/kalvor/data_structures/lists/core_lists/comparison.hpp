// Equality with lists and other sized iterables. Only == compares; every other operator raises
// NotImplementedError instead of answering NotImplemented, so no reflected comparison follows.
// Lists compare equal but are mutable: they have no hash.
#pragma once
#include "kalvor/data_structures/lists/core_lists/element_equality.hpp"
#include "kalvor/data_structures/lists/core_lists/scans.hpp"
#include "kalvor/data_structures/lists/core_lists/state.hpp"

namespace kalvor::core_lists {

template <class C>
struct Comparison {
    using List = ListOf<C>;

    static PyObject* equals_SameType(List* self, List* other) {
        if (self->length != other->length) Py_RETURN_FALSE;
        const auto* a = self->data;
        const auto* b = other->data;
        bool differs = firstWhere(self->length,
                                  [=](Py_ssize_t i) { return differentElements<C>(a[i], b[i]); }) >= 0;
        return PyBool_FromLong(!differs);
    }

    // Item by item as Python values, paired as zip pairs them, the list's item on the left.
    static PyObject* equalsAnyType(PyObject* self, PyObject* other) {
        Py_ssize_t ownLength = PyObject_Length(self);
        if (ownLength < 0) return nullptr;
        Py_ssize_t otherLength = PyObject_Length(other);
        if (otherLength < 0) return nullptr;
        if (ownLength != otherLength) Py_RETURN_FALSE;
        kv::Ref ownItems = kv::Ref::steal(PyObject_GetIter(self));
        if (!ownItems) return nullptr;
        kv::Ref otherItems = kv::Ref::steal(PyObject_GetIter(other));
        if (!otherItems) return nullptr;
        while (true) {
            kv::Ref a = kv::Ref::steal(PyIter_Next(ownItems.get()));
            if (!a) break;
            kv::Ref b = kv::Ref::steal(PyIter_Next(otherItems.get()));
            if (!b) break;
            kv::Ref same = kv::Ref::steal(PyObject_RichCompare(a.get(), b.get(), Py_EQ));
            if (!same) return nullptr;
            int truth = PyObject_IsTrue(same.get());
            if (truth < 0) return nullptr;
            if (truth == 0) Py_RETURN_FALSE;
        }
        if (PyErr_Occurred()) return nullptr;
        Py_RETURN_TRUE;
    }

    // The interpreter has already swapped the operands when the list stood on the right.
    static PyObject* compare(PyObject* self, PyObject* other, int operation) {
        if (operation != Py_EQ) return kv::raiseBare(PyExc_NotImplementedError);
        if (Py_TYPE(self) == Py_TYPE(other)) {
            List* list = asList<C>(self);
            return list->table()->equals_SameType(list, asList<C>(other));
        }
        return equalsAnyType(self, other);
    }

    static void fill(TableOf<C>& table) { table.equals_SameType = equals_SameType; }

    static void protocol(PyTypeObject& type) {
        type.tp_richcompare = compare;
        type.tp_hash = PyObject_HashNotImplemented;
    }
};

}  // namespace kalvor::core_lists
