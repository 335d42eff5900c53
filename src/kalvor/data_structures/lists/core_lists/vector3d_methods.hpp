// Vector3DList's own operations: built from a flat FloatList, transformed by a matrix, summed and
// averaged.
#pragma once
#include "kalvor/data_structures/lists/core_lists/class_members.hpp"
#include "kalvor/data_structures/lists/core_lists/math_services.hpp"
#include "kalvor/data_structures/lists/core_lists/state.hpp"

#include <cstring>
#include <type_traits>

namespace kalvor::core_lists {

// Gives Python the vector-specific operations, working directly on the list's packed float triples
// where it can. The template is instantiated per list class, but methods and install add something
// only for Vector3DListClass. Transforming is handed to a math service by name, and averaging
// builds on the sum method, looked up on the object at run time.
template <class C>
struct Vector3DMethods {
    // Always a plain Vector3DList, also through a subclass. The buffers have the same layout:
    // float 3i is x of vector i.
    static PyObject* fromFloatList(PyObject*, PyObject* source) {
        if (!isList<FloatListClass>(source))
            return kv::raiseArgumentType("source", typeOf<FloatListClass>(), source);
        const FloatList* floats = asList<FloatListClass>(source);
        // Six floats make two vectors; seven leave a remainder of 1 and are refused before
        // anything is allocated.
        if (floats->length % 3 != 0)
            return kv::raise(PyExc_ValueError, "length of float list has to be divisable by 3");
        kv::Ref created = newList<Vector3DListClass>(floats->length / 3);
        if (!created) return nullptr;
        // The new list's elements are unwritten until this copy, which fills all of them because
        // length / 3 vectors take exactly length floats.
        if (floats->length > 0)
            std::memcpy(asList<Vector3DListClass>(created.get())->data, floats->data,
                        static_cast<std::size_t>(floats->length) * sizeof(float));
        return created.release();
    }

    static constexpr kv::Signature<2> transformSignature{"transform", {"matrix", "ignoreTranslation"}, 1};

    static PyObject* transform(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
        std::array<PyObject*, 2> given;
        if (!transformSignature.bind(args, nargs, kwnames, given)) return nullptr;
        bool ignoreTranslation = false;
        // An omitted ignoreTranslation arrives as null and stays false; a given one may be any
        // object, and an error from its truth test ends the call before the list is touched.
        if (given[1] != nullptr && !kv::toTruth(given[1], ignoreTranslation)) return nullptr;
        // The service receives the list object itself, and its result only tells success from
        // failure: the caller gets None or the pending error.
        kv::Ref done = kv::Ref::steal(callMathService("transformVector3DList", self, given[0],
                                                      truthObject(ignoreTranslation)));
        return done ? kv::newNone() : nullptr;
    }

    // Component by component in single precision, in index order.
    static PyObject* getSumOfElements(PyObject* self, PyObject*) {
        const Vector3DList* list = asList<Vector3DListClass>(self);
        // Starting from zero makes an empty list sum to the zero vector. Rounding builds up along
        // the way: with x at 16777216, adding 1 leaves the single-precision sum unchanged.
        Vector3 sum{0.0f, 0.0f, 0.0f};
        for (Py_ssize_t i = 0; i < list->length; ++i) {
            sum.x += list->data[i].x;
            sum.y += list->data[i].y;
            sum.z += list->data[i].z;
        }
        return bound.toPyVector3(&sum);
    }

    // The host vector divides; the sum comes through the Python method, so a subclass's is used.
    static PyObject* getAverageOfElements(PyObject* self, PyObject*) {
        // Taken before the sum method runs, so if an override resizes the list, the division still
        // uses the earlier length.
        Py_ssize_t length = asList<Vector3DListClass>(self)->length;
        // An empty list returns here, which avoids a division by zero and also means a subclass's
        // sum is not called for it.
        if (length == 0) {
            Vector3 zero{0.0f, 0.0f, 0.0f};
            return bound.toPyVector3(&zero);
        }
        kv::Ref sum = kv::Ref::steal(PyObject_CallMethod(self, "getSumOfElements", nullptr));
        if (!sum) return nullptr;
        kv::Ref divisor = kv::Ref::steal(PyLong_FromSsize_t(length));
        if (!divisor) return nullptr;
        return PyNumber_TrueDivide(sum.get(), divisor.get());
    }

    // Static storage matters: function objects made from a PyMethodDef keep a pointer to it
    // instead of copying it.
    static inline PyMethodDef fromFloatListDefinition{"fromFloatList", fromFloatList, METH_O, nullptr};

    static void methods(std::vector<PyMethodDef>& out) {
        if constexpr (std::is_same_v<C, Vector3DListClass>) {
            out.push_back({"transform", kv::method(transform), METH_FASTCALL | METH_KEYWORDS, nullptr});
            out.push_back({"getSumOfElements", getSumOfElements, METH_NOARGS, nullptr});
            out.push_back({"getAverageOfElements", getAverageOfElements, METH_NOARGS, nullptr});
        }
    }

    // For the other classes there is nothing to add, so any non-null type counts as success.
    static bool install(PyTypeObject* type) {
        if constexpr (std::is_same_v<C, Vector3DListClass>)
            return installClassMethod(type, &fromFloatListDefinition);
        else
            return type != nullptr;
    }
};

}  // namespace kalvor::core_lists
