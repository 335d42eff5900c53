// Questions about all elements at once: extremes, sum, product, average and bound tests of the
// number lists; truth tests and counts of BooleanList. Plain Python methods without table slots.
#pragma once
#include "kalvor/data_structures/lists/core_lists/element_arithmetic.hpp"
#include "kalvor/data_structures/lists/core_lists/scans.hpp"
#include "kalvor/data_structures/lists/core_lists/state.hpp"

namespace kalvor::core_lists {

// Answers questions about a whole list by scanning its native buffer and turning the single result
// into a Python object. `Aggregates` picks the method set from the class's `kind` at compile time
// and appends it to the method table being built. The scans get the list's data pointer and length
// and leave the list unchanged. The average and the count of true values instead go through a
// Python call on the list, which can run arbitrary code, so the moment each reads the length
// matters.
inline PyObject* raiseNoMinimum() {
    return kv::raise(PyExc_ValueError, "Cannot find a min value in a list with zero elements");
}
inline PyObject* raiseNoMaximum() {
    return kv::raise(PyExc_ValueError, "Cannot find a max value in a list with zero elements");
}

template <class C>
struct NumberAggregates {
    using E = ElementOf<C>;

    static ListOf<C>* list(PyObject* self) { return asList<C>(self); }
    // `value` is a copy, so the address passed on stays valid even if the list's buffer moves.
    static PyObject* toPy(E value) { return C::Conversion::toPy(&value); }

    // An empty list has no minimum to return, so it raises ValueError before the scan starts.
    static PyObject* getMinValue(PyObject* self, PyObject*) {
        if (list(self)->length == 0) return raiseNoMinimum();
        return toPy(minimumOf(list(self)->data, list(self)->length));
    }
    static PyObject* getMaxValue(PyObject* self, PyObject*) {
        if (list(self)->length == 0) return raiseNoMaximum();
        return toPy(maximumOf(list(self)->data, list(self)->length));
    }
    // The result passes through `toPy`, so it is returned as a value of the element type E.
    static PyObject* getSumOfElements(PyObject* self, PyObject*) {
        return toPy(sumOf(list(self)->data, list(self)->length));
    }
    static PyObject* getProductOfElements(PyObject* self, PyObject*) {
        return toPy(productOf(list(self)->data, list(self)->length));
    }

    // Through the Python method, so that a subclass's own sum is averaged.
    static PyObject* getAverageOfElements(PyObject* self, PyObject*) {
        kv::Ref sum = kv::Ref::steal(PyObject_CallMethod(self, "getSumOfElements", nullptr));
        if (!sum) return nullptr;
        double total;
        if (!kv::toDouble(sum.get(), total)) return nullptr;
        // Read after the call above, since an overriding sum may change the list. An integer list
        // is averaged in double: a sum of 10 over 4 elements gives 2.5.
        Py_ssize_t length = list(self)->length;
        if (length == 0) return kv::raise(PyExc_ZeroDivisionError, "float division");
        return PyFloat_FromDouble(total / static_cast<double>(length));
    }

    // The bound converts as a stored element does, so a FloatList compares with the narrowed bound.
    template <class Beyond>
    static PyObject* containsBeyond(PyObject* self, PyObject* value, Beyond beyond) {
        E bound;
        if (!C::Conversion::from(value, &bound)) return nullptr;
        // The buffer is fetched only after the bound is converted, because the conversion may run
        // Python code that moves it.
        const E* data = list(self)->data;
        // A hit at index 0 counts, hence `>= 0`; an empty list gives False.
        return PyBool_FromLong(
            firstWhere(list(self)->length, [=](Py_ssize_t i) { return beyond(data[i], bound); }) >= 0);
    }
    // The comparison is strict: for [1, 2, 3], a bound of 1 gives False and 2 gives True. A NaN
    // element or bound never matches.
    static PyObject* containsValueLowerThan(PyObject* self, PyObject* value) {
        return containsBeyond(self, value, [](E a, E b) { return a < b; });
    }
    static PyObject* containsValueGreaterThan(PyObject* self, PyObject* value) {
        return containsBeyond(self, value, [](E a, E b) { return a > b; });
    }

    static void methods(std::vector<PyMethodDef>& out) {
        out.push_back({"getMinValue", getMinValue, METH_NOARGS, nullptr});
        out.push_back({"getMaxValue", getMaxValue, METH_NOARGS, nullptr});
        out.push_back({"getSumOfElements", getSumOfElements, METH_NOARGS, nullptr});
        out.push_back({"getProductOfElements", getProductOfElements, METH_NOARGS, nullptr});
        out.push_back({"getAverageOfElements", getAverageOfElements, METH_NOARGS, nullptr});
        out.push_back({"containsValueLowerThan", containsValueLowerThan, METH_O, nullptr});
        out.push_back({"containsValueGreaterThan", containsValueGreaterThan, METH_O, nullptr});
    }
};

template <class C>
struct BooleanAggregates {
    static ListOf<C>* list(PyObject* self) { return asList<C>(self); }

    template <class Hit>
    static bool anyWhere(PyObject* self, Hit hit) {
        const auto* data = list(self)->data;
        return firstWhere(list(self)->length, [=](Py_ssize_t i) { return hit(data[i]); }) >= 0;
    }

    // True when no zero byte is found, so any nonzero byte counts as true. An empty list is both
    // all true and all false.
    static PyObject* allTrue(PyObject* self, PyObject*) {
        return PyBool_FromLong(!anyWhere(self, [](std::int8_t b) { return b == 0; }));
    }
    static PyObject* allFalse(PyObject* self, PyObject*) {
        return PyBool_FromLong(!anyWhere(self, [](std::int8_t b) { return b != 0; }));
    }
    static PyObject* countFalse(PyObject* self, PyObject*) {
        const auto* data = list(self)->data;
        return PyLong_FromSsize_t(countWhere(list(self)->length, [=](Py_ssize_t i) { return data[i] == 0; }));
    }
    // Through the Python method, so that a subclass's own countFalse is used.
    static PyObject* countTrue(PyObject* self, PyObject*) {
        // Taken before `countFalse` runs, so an override that resizes the list does not affect it.
        // With 5 elements of which 2 are zero, the result is 5 - 2 = 3.
        kv::Ref length = kv::Ref::steal(PyLong_FromSsize_t(list(self)->length));
        if (!length) return nullptr;
        kv::Ref falses = kv::Ref::steal(PyObject_CallMethod(self, "countFalse", nullptr));
        if (!falses) return nullptr;
        // Subtracts as Python objects, so an override's result need not be an exact int.
        return PyNumber_Subtract(length.get(), falses.get());
    }

    static void methods(std::vector<PyMethodDef>& out) {
        out.push_back({"allTrue", allTrue, METH_NOARGS, nullptr});
        out.push_back({"allFalse", allFalse, METH_NOARGS, nullptr});
        out.push_back({"countFalse", countFalse, METH_NOARGS, nullptr});
        out.push_back({"countTrue", countTrue, METH_NOARGS, nullptr});
    }
};

// Classes of any other kind get no methods here. The branch not chosen is discarded, so their
// element types need not support ordering or arithmetic.
template <class C>
struct Aggregates {
    static void methods(std::vector<PyMethodDef>& out) {
        if constexpr (C::kind == Kind::Floating || C::kind == Kind::Integer)
            NumberAggregates<C>::methods(out);
        else if constexpr (C::kind == Kind::Boolean)
            BooleanAggregates<C>::methods(out);
    }
};

}  // namespace kalvor::core_lists
