// The operators + and +=. Neither ever answers NotImplemented: a failure is NotImplementedError
// with the cause as its context, so the other operand's addition is not tried after it.
#pragma once
#include "kalvor/data_structures/lists/core_lists/buffer.hpp"
#include "kalvor/data_structures/lists/core_lists/state.hpp"
#include "kit/errors.hpp"

#include <initializer_list>

namespace kalvor::core_lists {

template <class C>
struct Addition {
    // A new list of the class itself, sized for both operands, then extended by a and by b.
    static PyObject* concatenate(PyObject* a, PyObject* b) {
        Py_ssize_t lengthA = PyObject_Length(a);
        if (lengthA < 0) return nullptr;
        Py_ssize_t lengthB = PyObject_Length(b);
        if (lengthB < 0) return nullptr;
        Py_ssize_t total;
        if (!checkedAdd(lengthA, lengthB, total)) return nullptr;
        kv::Ref capacity = kv::Ref::steal(PyLong_FromSsize_t(total));
        kv::Ref keywords = kv::Ref::steal(PyDict_New());
        if (!capacity || !keywords ||
            PyDict_SetItemString(keywords.get(), "capacity", capacity.get()) < 0)
            return nullptr;
        kv::Ref noArguments = kv::Ref::steal(PyTuple_New(0));
        if (!noArguments) return nullptr;
        kv::Ref created = kv::Ref::steal(
            PyObject_Call(kv::asObject(typeOf<C>()), noArguments.get(), keywords.get()));
        if (!created) return nullptr;
        for (PyObject* operand : {a, b}) {
            kv::Ref done =
                kv::Ref::steal(State<C>::table.extend(asList<C>(created.get()), operand, false));
            if (!done) return nullptr;
        }
        return created.release();
    }

    static PyObject* add(PyObject* a, PyObject* b) {
        PyObject* result = concatenate(a, b);
        return result != nullptr ? result : kv::replaceError(PyExc_NotImplementedError);
    }

    // The interpreter calls this only with an instance of the class (or a subclass) on the left.
    static PyObject* addInPlace(PyObject* self, PyObject* other) {
        kv::Ref done = kv::Ref::steal(State<C>::table.extend(asList<C>(self), other, false));
        if (!done) return kv::replaceError(PyExc_NotImplementedError);
        return Py_NewRef(self);
    }

    static void protocol(PyTypeObject&) {
        State<C>::number.nb_add = add;
        State<C>::number.nb_inplace_add = addInPlace;
    }
};

}  // namespace kalvor::core_lists
