// The values of a slice assignment as elements, taken before the list changes: a value that fails
// to convert leaves the list as it was, and a list assigned into itself is read before it moves.
#pragma once
#include "kalvor/data_structures/lists/core_lists/buffer.hpp"
#include "kalvor/data_structures/lists/core_lists/state.hpp"

#include <cstring>
#include <memory>

namespace kalvor::core_lists {

struct FreeElements {
    void operator()(void* elements) const { std::free(elements); }
};

template <class E>
using OwnedElements = std::unique_ptr<E, FreeElements>;

template <class C>
class StagedValues {
public:
    using E = ElementOf<C>;
    using List = ListOf<C>;

    // A list of the class gives its elements as they are and its own length; anything else is
    // len() items converted one by one.
    bool take(List* target, PyObject* values) {
        if (isList<C>(values)) {
            List* source = asList<C>(values);
            sameClass_ = true;
            count_ = source->length;
            if (source != target) {
                elements_ = source->data;
                return true;
            }
            if (!allocate()) return false;
            std::memcpy(owned_.get(), source->data, static_cast<std::size_t>(count_) * sizeof(E));
            return true;
        }
        count_ = PyObject_Length(values);
        if (count_ < 0 || !allocate()) return false;
        for (Py_ssize_t i = 0; i < count_; ++i) {
            kv::Ref item = itemOf(values, i);
            if (!item || !C::Conversion::from(item.get(), owned_.get() + i)) return false;
        }
        return true;
    }

    const E* elements() const { return elements_; }
    Py_ssize_t count() const { return count_; }
    bool sameClass() const { return sameClass_; }

private:
    bool allocate() {
        owned_.reset(allocateElements<E>(count_));
        elements_ = owned_.get();
        if (owned_) return true;
        PyErr_NoMemory();
        return false;
    }

    // values[i]; list and tuple items directly. The count came from len(), which a subclass may
    // overstate, and a conversion may shorten a list being read.
    static kv::Ref itemOf(PyObject* values, Py_ssize_t i) {
        if (PyList_Check(values) || PyTuple_Check(values)) {
            if (i < PySequence_Fast_GET_SIZE(values))
                return kv::Ref::borrow(PySequence_Fast_GET_ITEM(values, i));
            PyErr_SetString(PyExc_IndexError, PyList_Check(values) ? "list index out of range"
                                                                    : "tuple index out of range");
            return kv::Ref();
        }
        kv::Ref key = kv::Ref::steal(PyLong_FromSsize_t(i));
        if (!key) return kv::Ref();
        return kv::Ref::steal(PyObject_GetItem(values, key.get()));
    }

    OwnedElements<E> owned_;
    const E* elements_ = nullptr;
    Py_ssize_t count_ = 0;
    bool sameClass_ = false;
};

}  // namespace kalvor::core_lists
