// The text by which the interpreter shows a list: its first elements, at most twenty.
#pragma once
#include "kalvor/data_structures/lists/core_lists/state.hpp"

namespace kalvor::core_lists {

inline constexpr Py_ssize_t kShownElements = 20;

template <class C>
struct TextForm {
    // "<FloatList [0.5, 1.0]>", or with ", ..." from twenty elements on; the name is the template
    // class's also for a subclass. Elements come through item access on the list itself.
    static PyObject* representation(PyObject* object) {
        const Py_ssize_t length = asList<C>(object)->length;
        const bool cut = length >= kShownElements;
        const Py_ssize_t shown = cut ? kShownElements : length;
        kv::Ref texts = kv::Ref::steal(PyList_New(shown));
        if (!texts) return nullptr;
        for (Py_ssize_t i = 0; i < shown; ++i) {
            kv::Ref item = kv::Ref::steal(PySequence_GetItem(object, i));
            if (!item) return nullptr;
            PyObject* text = PyObject_Str(item.get());
            if (text == nullptr) return nullptr;
            PyList_SET_ITEM(texts.get(), i, text);
        }
        kv::Ref separator = kv::Ref::steal(PyUnicode_FromString(", "));
        if (!separator) return nullptr;
        kv::Ref joined = kv::Ref::steal(PyUnicode_Join(separator.get(), texts.get()));
        if (!joined) return nullptr;
        return PyUnicode_FromFormat(cut ? "<%s [%U, ...]>" : "<%s [%U]>", C::name, joined.get());
    }

    static void protocol(PyTypeObject& type) { type.tp_repr = representation; }
};

}  // namespace kalvor::core_lists
