// New lists that repeat a list's elements cyclically: repeated(length=..., amount=...) and `*`.
#pragma once
#include "kalvor/data_structures/lists/core_lists/state.hpp"

#include <algorithm>
#include <cstring>

namespace kalvor::core_lists {

namespace repetition {

// Made at first use; a failed attempt is made again at the next call.
inline PyObject* repeatedName() {
    static PyObject* name = nullptr;
    if (name == nullptr) name = PyUnicode_InternFromString("repeated");
    return name;
}

inline PyObject* amountKeyword() {
    static PyObject* names = nullptr;
    // A tuple of one name, the form in which a vectorcall takes its keyword names.
    if (names == nullptr) names = Py_BuildValue("(s)", "amount");
    return names;
}

}  // namespace repetition

// `repeated` does the work natively. Python reaches it through pyRepeated, while `*` goes through
// multiply and an attribute look-up.
template <class C>
struct Repetition {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    static constexpr kv::Signature<2> signature{"repeated", {"length", "amount"}, 0};

    static PyObject* pyRepeated(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                PyObject* kwnames) {
        if (nargs > 0)
            return kv::raise(PyExc_TypeError, "repeated() takes exactly 0 positional arguments (%zd given)",
                             nargs);
        std::array<PyObject*, 2> bound;
        // Both parameters are keyword-only: positional ones were refused above, so args starts
        // directly with the keyword values.
        if (!signature.bind(args, 0, kwnames, bound)) return nullptr;
        // -1 means not given, and an explicit negative value counts the same.
        Py_ssize_t length = -1, amount = -1;
        if ((bound[0] && !kv::toIndex(bound[0], length)) || (bound[1] && !kv::toIndex(bound[1], amount)))
            return nullptr;
        return repeated(asList<C>(self), length, amount);
    }

    static PyObject* repeated(List* self, Py_ssize_t length, Py_ssize_t amount) {
        if (length < 0 && amount < 0)
            return kv::raise(PyExc_ValueError, "'length' or 'amount' has to be non-negative");
        if (length > 0 && amount > 0)
            return kv::raise(PyExc_ValueError, "Can only evaluate one parameter of 'length' and 'amount'");
        const Py_ssize_t sourceLength = self->length;
        // A non-negative amount decides the length, replacing the one given: 4 elements with
        // amount=3 make 12, and amount=0 makes an empty list. A product too large for Py_ssize_t
        // ends in MemoryError.
        if (amount >= 0 && __builtin_mul_overflow(amount, sourceLength, &length)) return PyErr_NoMemory();
        // With nothing to copy, the loop below would add zero elements per round and never finish.
        if (sourceLength == 0 && length > 0)
            return kv::raise(PyExc_ValueError, "Cannot repeat a list with zero elements to something longer");
        // Past this line the source has at least one element and the new list is longer than it,
        // so the first copy fits.
        if (length <= sourceLength) return head(self, length);

        kv::Ref created = newList<C>(length);
        if (!created) return nullptr;
        E* target = asList<C>(created.get())->data;
        std::memcpy(target, self->data, static_cast<std::size_t>(sourceLength) * sizeof(E));
        // Each copy doubles the filled part, until the rest is shorter than what is filled.
        for (Py_ssize_t filled = sourceLength; filled < length;) {
            // Growing 3 elements to 10 copies 3, then min(6, 4) = 4, so the filled part goes 3, 6,
            // 10. Source and target of a copy never overlap, as memcpy requires.
            Py_ssize_t k = std::min(filled, length - filled);
            std::memcpy(target + filled, target, static_cast<std::size_t>(k) * sizeof(E));
            filled += k;
        }
        return created.release();
    }

    // lst[:length], a new list also when it is the whole list.
    static PyObject* head(List* self, Py_ssize_t length) {
        kv::Ref stop = kv::Ref::steal(PyLong_FromSsize_t(length));
        if (!stop) return nullptr;
        kv::Ref slice = kv::Ref::steal(PySlice_New(nullptr, stop.get(), nullptr));
        if (!slice) return nullptr;
        // Calls the native slice function through the class's table, without an attribute look-up
        // on the list.
        return State<C>::table.getValuesInSlice(self, slice.get());
    }

    // Serves lst * n and n * lst: the list's own `repeated`, which a subclass may replace, with a
    // count of n when n > 0 and of 0 otherwise.
    static PyObject* multiply(PyObject* a, PyObject* b) {
        // The slot gets its operands as written, so in `3 * lst` the list is b. If both are lists,
        // the left one is repeated.
        PyObject* list = isList<C>(a) ? a : isList<C>(b) ? b : nullptr;
        if (list == nullptr) Py_RETURN_NOTIMPLEMENTED;
        PyObject* count = list == a ? b : a;
        kv::Ref zero = kv::Ref::steal(PyLong_FromLong(0));
        if (!zero) return nullptr;
        // A count that cannot be compared with 0 ends here with the comparison's own exception.
        // For `lst * -2` the count becomes 0, which gives an empty list where a raw -2 would be
        // refused by `repeated`.
        int positive = PyObject_RichCompareBool(count, zero.get(), Py_GT);
        if (positive < 0) return nullptr;
        PyObject* name = repetition::repeatedName();
        PyObject* keywords = repetition::amountKeyword();
        if (name == nullptr || keywords == nullptr) return nullptr;
        kv::Ref method = kv::Ref::steal(PyObject_GetAttr(list, name));
        if (!method) return nullptr;
        PyObject* arguments[] = {positive ? count : zero.get()};
        // No positional arguments are passed; the single value belongs to the keyword `amount`.
        return PyObject_Vectorcall(method.get(), arguments, 0, keywords);
    }

    // Filling this one slot is enough for both operand orders, since multiply finds the list on
    // either side.
    static void protocol(PyTypeObject&) { State<C>::number.nb_multiply = multiply; }

    static void methods(std::vector<PyMethodDef>& out) {
        out.push_back({"repeated", kv::method(pyRepeated), METH_FASTCALL | METH_KEYWORDS, nullptr});
    }
};

}  // namespace kalvor::core_lists
