// The methods only some classes have: extremes, sum, product, average and limit tests of the number
// lists; truth tests and counts of BooleanList; Vector3DList's, Matrix4x4List's and
// EdgeIndicesList's own operations. Each class names its collection (classes.hpp).
#pragma once
#include "kalvor/data_structures/lists/core_lists/search.hpp"
#include "kalvor/data_structures/lists/core_lists/storage.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace kalvor::core_lists {

// The empty collection, for a class that names no methods beyond the common ones.
template <class C>
struct NoExtras {};

// Shared by the number lists and the edge list, so both refuse an empty list with the same
// ValueError. Callers return its result directly.
inline PyObject* raiseNoMinimum() {
    return kv::raise(PyExc_ValueError, "Cannot find a min value in a list with zero elements");
}
inline PyObject* raiseNoMaximum() {
    return kv::raise(PyExc_ValueError, "Cannot find a max value in a list with zero elements");
}

// Results are made in the element type E and leave through the class's own conversion; only the
// average is computed as a double.
template <class C>
struct NumberAggregates {
    using E = ElementOf<C>;

    static ListOf<C>* list(PyObject* self) { return asList<C>(self); }
    // Takes the value by copy because the conversion wants an address, and a computed result has
    // none of its own.
    static PyObject* toPy(E value) { return C::Conversion::toPy(&value); }

    static PyObject* pyGetMinValue(PyObject* self, PyObject*) {
        const E* data = list(self)->data;
        const Py_ssize_t n = list(self)->length;
        // An extreme has no neutral start value, so the empty list is refused before the scan.
        if (n == 0) return raiseNoMinimum();
        return toPy(kv::dispatch([=]<kv::VectorIsa I> { return scans::minimum<I>(data, n); }));
    }
    static PyObject* pyGetMaxValue(PyObject* self, PyObject*) {
        const E* data = list(self)->data;
        const Py_ssize_t n = list(self)->length;
        if (n == 0) return raiseNoMaximum();
        return toPy(kv::dispatch([=]<kv::VectorIsa I> { return scans::maximum<I>(data, n); }));
    }
    static PyObject* pyGetSumOfElements(PyObject* self, PyObject*) {
        const E* data = list(self)->data;
        const Py_ssize_t n = list(self)->length;
        // Wrapping integer addition gives the same result in any order, so the sum may be split
        // over vector lanes. Float rounding depends on the order: in single precision 1e8 + 1 -
        // 1e8 gives 0 from left to right, but 1 if the large terms meet first. Floats therefore
        // take the fold in index order.
        if constexpr (std::is_integral_v<E>)
            return toPy(kv::dispatch([=]<kv::VectorIsa I> { return scans::sum<I>(data, n); }));
        else
            return toPy(sumOf(data, n));
    }
    // The product is narrowed back to E, so integers wrap: 100 * 3 in an 8-bit signed list is 300,
    // which comes out as 44. An empty list gives 1, the start value of the fold.
    static PyObject* pyGetProductOfElements(PyObject* self, PyObject*) {
        return toPy(productOf(list(self)->data, list(self)->length));
    }

    // Through the Python method, so that a subclass's own sum is averaged.
    static PyObject* pyGetAverageOfElements(PyObject* self, PyObject*) {
        kv::Ref sum = kv::Ref::steal(PyObject_CallMethodNoArgs(self, names::getSumOfElements.get()));
        if (!sum) return nullptr;
        double total;
        if (!kv::toDouble(sum.get(), total)) return nullptr;
        // Read after the call, since a subclass's sum may run Python code that changes the list.
        // An empty list therefore still has its sum computed before ZeroDivisionError is raised.
        Py_ssize_t length = list(self)->length;
        if (length == 0) return kv::raise(PyExc_ZeroDivisionError, "float division");
        return PyFloat_FromDouble(total / static_cast<double>(length));
    }

    // The limit converts as a stored element does, so a FloatList compares with the narrowed limit.
    template <class Beyond>
    static PyObject* containsBeyond(PyObject* self, PyObject* value, Beyond beyond) {
        // Without the narrowing, a FloatList holding 0.1 would contain a value greater than 0.1,
        // because the nearest float lies slightly above the double. A limit that cannot be
        // converted raises instead of answering False.
        E limit;
        if (!C::Conversion::from(value, &limit)) return nullptr;
        // Buffer and length are fetched only after the conversion, which may run Python code that
        // resizes the list; a pointer taken earlier could dangle.
        const E* data = list(self)->data;
        return PyBool_FromLong(
            firstWhere(list(self)->length, [=](Py_ssize_t i) { return beyond(data[i], limit); }) >= 0);
    }
    // The comparison is strict, so an element equal to the limit does not count, and neither does
    // a NaN on either side. An empty list answers False.
    static PyObject* pyContainsValueLowerThan(PyObject* self, PyObject* value) {
        return containsBeyond(self, value, [](E a, E b) { return a < b; });
    }
    static PyObject* pyContainsValueGreaterThan(PyObject* self, PyObject* value) {
        return containsBeyond(self, value, [](E a, E b) { return a > b; });
    }
};

// Elements are bytes in which any non-zero value is true, so every test compares with 0 and never
// with 1.
template <class C>
struct BooleanAggregates {
    static ListOf<C>* list(PyObject* self) { return asList<C>(self); }

    // Stops being interested after the first hit; a negative index from firstWhere means there was
    // none.
    template <class Hit>
    static bool anyWhere(PyObject* self, Hit hit) {
        const auto* data = list(self)->data;
        return firstWhere(list(self)->length, [=](Py_ssize_t i) { return hit(data[i]); }) >= 0;
    }

    // Looks for a counterexample, so an empty list is all true, and by the same reasoning also all
    // false.
    static PyObject* pyAllTrue(PyObject* self, PyObject*) {
        return PyBool_FromLong(!anyWhere(self, [](std::int8_t b) { return b == 0; }));
    }
    static PyObject* pyAllFalse(PyObject* self, PyObject*) {
        return PyBool_FromLong(!anyWhere(self, [](std::int8_t b) { return b != 0; }));
    }
    static PyObject* pyCountFalse(PyObject* self, PyObject*) {
        const auto* data = list(self)->data;
        return PyLong_FromSsize_t(countWhere(list(self)->length, [=](Py_ssize_t i) { return data[i] == 0; }));
    }
    // Through the Python method, so that a subclass's own countFalse is used.
    static PyObject* pyCountTrue(PyObject* self, PyObject*) {
        // The length is fixed before countFalse runs. With 5 elements of which 2 are false, the
        // result is 5 - 2 = 3.
        kv::Ref length = kv::Ref::steal(PyLong_FromSsize_t(list(self)->length));
        if (!length) return nullptr;
        kv::Ref falses = kv::Ref::steal(PyObject_CallMethodNoArgs(self, names::countFalse.get()));
        if (!falses) return nullptr;
        return PyNumber_Subtract(length.get(), falses.get());
    }
};

template <class C>
struct Vector3DMethods {
    // Always a plain Vector3DList, also through a subclass. The buffers have the same layout:
    // float 3i is x of vector i.
    static PyObject* pyFromFloatList(PyObject*, PyObject* source) {
        if (!isList<FloatListClass>(source))
            return kv::raiseArgumentType("source", typeOf<FloatListClass>(), source);
        const FloatList* floats = asList<FloatListClass>(source);
        // Six floats make two vectors and none make an empty list, while seven are refused rather
        // than cut short.
        if (floats->length % 3 != 0)
            return kv::raise(PyExc_ValueError, "length of float list has to be divisable by 3");
        kv::Ref created = newList<C>(floats->length / 3);
        if (!created) return nullptr;
        // memcpy requires valid pointers even for zero bytes, so an empty source skips it.
        if (floats->length > 0)
            std::memcpy(asList<C>(created.get())->data, floats->data,
                        static_cast<std::size_t>(floats->length) * sizeof(float));
        return created.release();
    }

    static constexpr kv::Signature<2> transformSignature{"transform", {"matrix", "ignoreTranslation"},
                                                         {"False"}};

    static PyObject* pyTransform(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
        std::array<PyObject*, 2> given;
        if (!transformSignature.bind(args, nargs, kwnames, given)) return nullptr;
        bool ignoreTranslation = false;
        // An omitted argument leaves a null slot, and the flag keeps its default of false.
        // Evaluating the truth of a given object can itself raise.
        if (given[1] != nullptr && !kv::toTruth(given[1], ignoreTranslation)) return nullptr;
        kv::Ref done = kv::Ref::steal(callMathService(names::transformVector3DList.get(), self,
                                                      given[0], truthObject(ignoreTranslation)));
        // Only the success of the service matters here: its result is released and the caller gets
        // None.
        return done ? kv::newNone() : nullptr;
    }

    // Component by component in single precision, in index order.
    static PyObject* pyGetSumOfElements(PyObject* self, PyObject*) {
        const Vector3DList* list = asList<C>(self);
        // Also the answer for an empty list, as the loop then adds nothing.
        Vector3 sum{0.0f, 0.0f, 0.0f};
        for (Py_ssize_t i = 0; i < list->length; ++i) {
            sum.x += list->data[i].x;
            sum.y += list->data[i].y;
            sum.z += list->data[i].z;
        }
        return siblings.toPyVector3(&sum);
    }

    // The host vector divides; the sum comes through the Python method, so a subclass's is used.
    static PyObject* pyGetAverageOfElements(PyObject* self, PyObject*) {
        Py_ssize_t length = asList<C>(self)->length;
        // An empty list yields the zero vector without calling getSumOfElements, unlike the number
        // lists, which raise ZeroDivisionError.
        if (length == 0) {
            Vector3 zero{0.0f, 0.0f, 0.0f};
            return siblings.toPyVector3(&zero);
        }
        kv::Ref sum = kv::Ref::steal(PyObject_CallMethodNoArgs(self, names::getSumOfElements.get()));
        if (!sum) return nullptr;
        kv::Ref divisor = kv::Ref::steal(PyLong_FromSsize_t(length));
        if (!divisor) return nullptr;
        return PyNumber_TrueDivide(sum.get(), divisor.get());
    }
};

// All matrices at once into Euler rotations or quaternions, by the orientation services.
template <class C>
struct Matrix4x4Methods {
    static constexpr kv::Signature<1> toEulersSignature{"toEulers", {"isNormalized"}, {"False"}};
    static constexpr kv::Signature<1> toQuaternionsSignature{"toQuaternions", {"isNormalized"}, {"False"}};

    // Signature and service are template arguments, so each instantiation is a plain function with
    // the usual fastcall parameters and needs no extra state to know which service it calls.
    template <const kv::Signature<1>& signature, kv::Constant& Service>
    static PyObject* convert(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
        std::array<PyObject*, 1> given;
        if (!signature.bind(args, nargs, kwnames, given)) return nullptr;
        bool isNormalized = false;
        if (given[0] != nullptr && !kv::toTruth(given[0], isNormalized)) return nullptr;
        // The service's result goes straight to the caller, a null with its error included.
        return callMathService(Service.get(), self, truthObject(isNormalized));
    }

    static constexpr auto pyToEulers = convert<toEulersSignature, names::matrix4x4ListToEulerList>;
    static constexpr auto pyToQuaternions =
        convert<toQuaternionsSignature, names::matrix4x4ListToQuaternionList>;
};

// The smallest and the largest vertex index of all edges.
template <class C>
struct EdgeIndicesMethods {
    // Both ends of every edge, in one pass; the list is not empty.
    template <class Pick>
    static PyObject* extremeIndex(PyObject* self, Pick pick) {
        const EdgeIndicesList* list = asList<C>(self);
        // Reads element 0 unconditionally, which is why both callers test the length first. For
        // the edges (4, 7) and (2, 9) the minimum goes 4, 4, 2 and the maximum 4, 7, 9.
        std::uint32_t best = list->data[0].v1;
        for (Py_ssize_t i = 0; i < list->length; ++i)
            best = pick(best, pick(list->data[i].v1, list->data[i].v2));
        return PyLong_FromUnsignedLong(best);
    }

    static PyObject* pyGetMinIndex(PyObject* self, PyObject*) {
        if (asList<C>(self)->length == 0) return raiseNoMinimum();
        return extremeIndex(self, [](std::uint32_t a, std::uint32_t b) { return std::min(a, b); });
    }
    static PyObject* pyGetMaxIndex(PyObject* self, PyObject*) {
        if (asList<C>(self)->length == 0) return raiseNoMaximum();
        return extremeIndex(self, [](std::uint32_t a, std::uint32_t b) { return std::max(a, b); });
    }
};

}  // namespace kalvor::core_lists
