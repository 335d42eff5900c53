// New lists from Python values, called on the class: fromListOrTuple, fromValues (with the outside
// converters) and join.
#pragma once
#include "kalvor/data_structures/lists/core_lists/storage.hpp"

namespace kalvor::core_lists {

template <class C>
struct ClassMethods {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    // One pass, converting each item straight into the new buffer; the new list is not reachable
    // from Python yet. When a conversion shrinks a source list, the result holds exactly the items
    // converted.
    template <bool IsList>
    static PyObject* fromSequence(PyObject* values) {
        Py_ssize_t n = itemCount<IsList>(values);
        kv::Ref created = newList<C>(n);
        if (!created) return nullptr;
        List* list = asList<C>(created.get());
        Py_ssize_t i = 0;
        for (; i < n; ++i) {
            kv::Ref item = heldItem<IsList>(values, i);
            if (!item) break;
            if (!C::Conversion::from(item.get(), list->data + i)) return nullptr;
        }
        list->length = i;
        return created.release();
    }

    static PyObject* pyFromListOrTuple(PyObject*, PyObject* values) {
        if (PyList_Check(values)) return fromSequence<true>(values);
        if (PyTuple_Check(values)) return fromSequence<false>(values);
        return kv::raise(PyExc_TypeError, "fromListOrTuple() expects a list or a tuple, not %.200s",
                         Py_TYPE(values)->tp_name);
    }

    static PyObject* pyFromValues(PyObject* cls, PyObject* values) {
        if (PyList_Check(values) || PyTuple_Check(values)) {
            kv::Ref method = kv::Ref::steal(PyObject_GetAttr(cls, names::fromListOrTuple.get()));
            if (!method) return nullptr;
            return PyObject_CallOneArg(method.get(), values);
        }
        if (PyObject* converted = throughConverter(values)) return converted;
        if (!PyErr_ExceptionMatches(PyExc_ImportError) && !PyErr_ExceptionMatches(PyExc_TypeError))
            return nullptr;
        PyErr_Clear();
        kv::Ref created = newList<C>(0);
        if (!created) return nullptr;
        if (!succeeded(State<C>::table.extend(asList<C>(created.get()), values, false))) return nullptr;
        return created.release();
    }

    // `from .convert import to<ClassName>`, anew at every call, and the converter's result as it is.
    static PyObject* throughConverter(PyObject* values) {
        kv::Ref converter = kv::importFrom(kv::host::kListConverters, State<C>::converterName.get());
        return converter ? PyObject_CallOneArg(converter.get(), values) : nullptr;
    }

    static PyObject* pyJoin(PyObject*, PyObject* const* sources, Py_ssize_t count, PyObject* kwnames) {
        if (!kv::noKeywords("join", kwnames)) return nullptr;
        Py_ssize_t newLength = 0;
        for (Py_ssize_t i = 0; i < count; ++i) {
            if (sources[i] == Py_None)
                return kv::raise(PyExc_TypeError, "object of type 'NoneType' has no len()");
            if (!isList<C>(sources[i])) return kv::raiseCannotConvert(sources[i], typeOf<C>());
            if (__builtin_add_overflow(newLength, asList<C>(sources[i])->length, &newLength))
                return PyErr_NoMemory();
        }
        // Allocated once at the capacity that overwriting source after source would grow it to:
        // the last copy always fills it up, so there is none without a source.
        kv::Ref created = count > 0 ? Storage<C>::createGrown(newLength) : newList<C>(0);
        if (!created) return nullptr;
        E* target = asList<C>(created.get())->data;
        for (Py_ssize_t i = 0; i < count; ++i) {
            const List* source = asList<C>(sources[i]);
            copyElements(target, source->data, source->length);
            target += source->length;
        }
        return created.release();
    }
};

// Installs class-level members on a ready static class.
inline bool installClassMethod(PyTypeObject* type, PyMethodDef* definition) {
    kv::Ref descriptor = kv::Ref::steal(PyDescr_NewClassMethod(type, definition));
    if (!descriptor || PyDict_SetItemString(type->tp_dict, definition->ml_name, descriptor.get()) < 0)
        return false;
    PyType_Modified(type);
    return true;
}

}  // namespace kalvor::core_lists
