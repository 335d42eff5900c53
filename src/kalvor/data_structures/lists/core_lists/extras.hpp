// The methods only some classes have: extremes, sum, product, average and limit tests of the number
// lists; truth tests and counts of BooleanList; Vector3DList's, Matrix4x4List's and
// EdgeIndicesList's own operations. Each class names its collection (classes.hpp).
#pragma once
#include "kalvor/data_structures/lists/core_lists/search.hpp"
#include "kalvor/data_structures/lists/core_lists/storage.hpp"

#include <algorithm>
#include <concepts>
#include <cstring>
#include <type_traits>

namespace kalvor::core_lists {

template <class C>
struct NoExtras {};

// Integers add and multiply in an unsigned type at least as wide as unsigned int: the result wraps
// modulo 2^width as the element type's arithmetic would, with no signed overflow (narrow types
// would otherwise be promoted to int). Floats add in their own precision, in index order.
template <class E>
struct AccumulatorOf {
    using type = E;
};
template <std::integral E>
struct AccumulatorOf<E> {
    using type = std::conditional_t<(sizeof(E) < sizeof(unsigned)), unsigned, std::make_unsigned_t<E>>;
};
template <class E>
using Accumulator = typename AccumulatorOf<E>::type;

// value = step(value, element) over the elements in index order. Blocks of fixed length let the
// compiler vectorise integer folds; float arithmetic is never reordered by it.
template <class A, class E, class Step>
A foldInOrder(const E* data, Py_ssize_t n, A value, Step step) {
    Py_ssize_t i = 0;
    for (; i + kScanBlock <= n; i += kScanBlock) {
        A part = value;
        for (Py_ssize_t j = 0; j < kScanBlock; ++j) part = step(part, data[i + j]);
        value = part;
    }
    for (; i < n; ++i) value = step(value, data[i]);
    return value;
}

template <class E>
E sumOf(const E* data, Py_ssize_t n) {
    using A = Accumulator<E>;
    return static_cast<E>(foldInOrder(data, n, A{0}, [](A sum, E e) { return sum + static_cast<A>(e); }));
}

template <class E>
E productOf(const E* data, Py_ssize_t n) {
    using A = Accumulator<E>;
    return static_cast<E>(
        foldInOrder(data, n, A{1}, [](A product, E e) { return product * static_cast<A>(e); }));
}

// The first element in index order that no later element beats strictly (`beats(a, b)`: a replaces
// b), as a running extreme starting from element 0 finds it; n > 0. A NaN at 0 stays, later NaNs
// never replace.
template <class E, class Beats>
E extremeOf(const E* data, Py_ssize_t n, Beats beats) {
    auto better = [beats](E best, E e) { return beats(e, best) ? e : best; };
    if constexpr (std::is_integral_v<E> && sizeof(E) == 8) {
        return foldInOrder(data + 1, n - 1, data[0], better);  // no vector min of 64-bit lanes
    } else {
        // Independent lanes keep the vector units busy. Integers come out exact in any order; for
        // floats the lanes find the extreme value, and only the sign of a zero extreme depends on
        // which of the equal elements came first, so that one is looked up.
        constexpr Py_ssize_t lanes = 16;
        E best[lanes];
        for (E& lane : best) lane = data[0];
        Py_ssize_t i = 1;
        for (; i + lanes <= n; i += lanes)
            for (Py_ssize_t k = 0; k < lanes; ++k) best[k] = better(best[k], data[i + k]);
        E result = foldInOrder(best + 1, lanes - 1, best[0], better);
        result = foldInOrder(data + i, n - i, result, better);
        if constexpr (std::is_floating_point_v<E>)
            if (result == 0) return data[firstWhere(n, [data](Py_ssize_t j) { return data[j] == 0; })];
        return result;
    }
}

template <class E>
E minimumOf(const E* data, Py_ssize_t n) {
    return extremeOf(data, n, [](E a, E b) { return a < b; });
}

template <class E>
E maximumOf(const E* data, Py_ssize_t n) {
    return extremeOf(data, n, [](E a, E b) { return a > b; });
}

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
    static PyObject* toPy(E value) { return C::Conversion::toPy(&value); }

    static PyObject* pyGetMinValue(PyObject* self, PyObject*) {
        if (list(self)->length == 0) return raiseNoMinimum();
        return toPy(minimumOf(list(self)->data, list(self)->length));
    }
    static PyObject* pyGetMaxValue(PyObject* self, PyObject*) {
        if (list(self)->length == 0) return raiseNoMaximum();
        return toPy(maximumOf(list(self)->data, list(self)->length));
    }
    static PyObject* pyGetSumOfElements(PyObject* self, PyObject*) {
        return toPy(sumOf(list(self)->data, list(self)->length));
    }
    static PyObject* pyGetProductOfElements(PyObject* self, PyObject*) {
        return toPy(productOf(list(self)->data, list(self)->length));
    }

    // Through the Python method, so that a subclass's own sum is averaged.
    static PyObject* pyGetAverageOfElements(PyObject* self, PyObject*) {
        kv::Ref sum = kv::Ref::steal(PyObject_CallMethodNoArgs(self, names::getSumOfElements.get()));
        if (!sum) return nullptr;
        double total;
        if (!kv::toDouble(sum.get(), total)) return nullptr;
        Py_ssize_t length = list(self)->length;
        if (length == 0) return kv::raise(PyExc_ZeroDivisionError, "float division");
        return PyFloat_FromDouble(total / static_cast<double>(length));
    }

    // The limit converts as a stored element does, so a FloatList compares with the narrowed limit.
    template <class Beyond>
    static PyObject* containsBeyond(PyObject* self, PyObject* value, Beyond beyond) {
        E limit;
        if (!C::Conversion::from(value, &limit)) return nullptr;
        const E* data = list(self)->data;
        return PyBool_FromLong(
            firstWhere(list(self)->length, [=](Py_ssize_t i) { return beyond(data[i], limit); }) >= 0);
    }
    static PyObject* pyContainsValueLowerThan(PyObject* self, PyObject* value) {
        return containsBeyond(self, value, [](E a, E b) { return a < b; });
    }
    static PyObject* pyContainsValueGreaterThan(PyObject* self, PyObject* value) {
        return containsBeyond(self, value, [](E a, E b) { return a > b; });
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
        if (floats->length % 3 != 0)
            return kv::raise(PyExc_ValueError, "length of float list has to be divisable by 3");
        kv::Ref created = newList<C>(floats->length / 3);
        if (!created) return nullptr;
        if (floats->length > 0)
            std::memcpy(asList<C>(created.get())->data, floats->data,
                        static_cast<std::size_t>(floats->length) * sizeof(float));
        return created.release();
    }

    static constexpr kv::Signature<2> transformSignature{"transform", {"matrix", "ignoreTranslation"}, 1};

    static PyObject* pyTransform(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
        std::array<PyObject*, 2> given;
        if (!transformSignature.bind(args, nargs, kwnames, given)) return nullptr;
        bool ignoreTranslation = false;
        if (given[1] != nullptr && !kv::toTruth(given[1], ignoreTranslation)) return nullptr;
        kv::Ref done = kv::Ref::steal(callMathService(names::transformVector3DList.get(), self,
                                                      given[0], truthObject(ignoreTranslation)));
        return done ? kv::newNone() : nullptr;
    }

    // Component by component in single precision, in index order.
    static PyObject* pyGetSumOfElements(PyObject* self, PyObject*) {
        const Vector3DList* list = asList<C>(self);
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
    template <kv::Name Method, kv::Constant& Service>
    static PyObject* convert(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
        static constexpr kv::Signature<1> signature{Method.text, {"isNormalized"}, 0};
        std::array<PyObject*, 1> given;
        if (!signature.bind(args, nargs, kwnames, given)) return nullptr;
        bool isNormalized = false;
        if (given[0] != nullptr && !kv::toTruth(given[0], isNormalized)) return nullptr;
        return callMathService(Service.get(), self, truthObject(isNormalized));
    }

    static constexpr auto pyToEulers = convert<"toEulers", names::matrix4x4ListToEulerList>;
    static constexpr auto pyToQuaternions =
        convert<"toQuaternions", names::matrix4x4ListToQuaternionList>;
};

// The smallest and the largest vertex index of all edges.
template <class C>
struct EdgeIndicesMethods {
    // Both ends of every edge, in one pass; the list is not empty.
    template <class Pick>
    static PyObject* extremeIndex(PyObject* self, Pick pick) {
        const EdgeIndicesList* list = asList<C>(self);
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
