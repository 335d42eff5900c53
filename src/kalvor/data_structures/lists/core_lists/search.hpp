// Finding and comparing elements, over scalar buffers in the processor's widest vector instructions
// (scans.hpp). A value searched for is converted to the element type first and a conversion error
// passes on: a value that cannot be an element is never reported as absent. Only == compares lists.
#pragma once
#include "kalvor/data_structures/lists/core_lists/classes.hpp"
#include "kalvor/data_structures/lists/core_lists/scans.hpp"

#include <array>
#include <bit>
#include <type_traits>

namespace kalvor::core_lists {

// When two elements of one class are equal: IEEE for floats (a NaN equals nothing, -0.0 equals
// +0.0), truth for booleans, field by field for structs. Never raw memory: padding bytes and the
// bit patterns of floats must not decide.

// Structs made only of floats, compared float by float. `&` keeps the test free of branches.
template <class Struct>
constexpr bool sameFloats(const Struct& a, const Struct& b) {
    constexpr std::size_t count = sizeof(Struct) / sizeof(float);
    static_assert(count * sizeof(float) == sizeof(Struct), "a struct of floats only");
    auto x = std::bit_cast<std::array<float, count>>(a);
    auto y = std::bit_cast<std::array<float, count>>(b);
    bool same = true;
    for (std::size_t i = 0; i < count; ++i) same &= x[i] == y[i];
    return same;
}

constexpr bool sameFields(const Vector3& a, const Vector3& b) { return sameFloats(a, b); }
constexpr bool sameFields(const Matrix4& a, const Matrix4& b) { return sameFloats(a, b); }
constexpr bool sameFields(const Quaternion& a, const Quaternion& b) { return sameFloats(a, b); }
constexpr bool sameFields(const Euler3& a, const Euler3& b) {
    return (a.x == b.x) & (a.y == b.y) & (a.z == b.z) & (a.order == b.order);
}
constexpr bool sameFields(const EdgeIndices& a, const EdgeIndices& b) {
    return (a.v1 == b.v1) & (a.v2 == b.v2);
}

template <class C>
inline constexpr bool isScalar = C::kind != Kind::Structured;
template <class C>
inline constexpr bool byTruth = C::kind == Kind::Boolean;

template <class C>
constexpr bool equalElements(const ElementOf<C>& a, const ElementOf<C>& b) {
    if constexpr (isScalar<C>)
        return sameScalars<byTruth<C>>(a, b);
    else
        return sameFields(a, b);
}

template <class C>
struct Search {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    static Py_ssize_t searchIndex(List* self, E value) {
        const E* data = self->data;
        const Py_ssize_t n = self->length;
        if constexpr (isScalar<C>)
            return kv::dispatch(
                [=]<kv::VectorIsa I> { return scans::indexOf<I, byTruth<C>>(data, n, value); });
        else
            return firstWhere(n, [=](Py_ssize_t i) { return equalElements<C>(data[i], value); });
    }

    static Py_ssize_t countOf(const List* self, const E& value) {
        const E* data = self->data;
        const Py_ssize_t n = self->length;
        if constexpr (isScalar<C>)
            return kv::dispatch(
                [=]<kv::VectorIsa I> { return scans::countOf<I, byTruth<C>>(data, n, value); });
        else
            return countWhere(n, [=](Py_ssize_t i) { return equalElements<C>(data[i], value); });
    }

    static bool convert(PyObject* value, E& element) { return C::Conversion::from(value, &element); }

    static PyObject* raiseNotInList() { return kv::raise(PyExc_ValueError, "value not in list"); }

    // The override rule first; then the value as an element, handed to `body`.
    template <class Body>
    static PyObject* onElement(List* self, PyObject* value, bool skipDispatch, const kv::Constant& name,
                               kv::Method own, Body body) {
        if (!skipDispatch)
            if (auto result = kv::runOverride(self->object(), name.get(), own, value)) return *result;
        E element;
        if (!convert(value, element)) return nullptr;
        return body(element);
    }

    static PyObject* pyIndex(PyObject* self, PyObject* value) { return index(asList<C>(self), value, true); }
    static PyObject* index(List* self, PyObject* value, bool skipDispatch) {
        return onElement(self, value, skipDispatch, names::index, kv::method<pyIndex>(),
                         [self](const E& element) {
                             Py_ssize_t found = searchIndex(self, element);
                             return found >= 0 ? PyLong_FromSsize_t(found) : raiseNotInList();
                         });
    }

    static PyObject* pyCount(PyObject* self, PyObject* value) { return count(asList<C>(self), value, true); }
    static PyObject* count(List* self, PyObject* value, bool skipDispatch) {
        return onElement(self, value, skipDispatch, names::count, kv::method<pyCount>(),
                         [self](const E& element) { return PyLong_FromSsize_t(countOf(self, element)); });
    }

    static PyObject* pyRemove(PyObject* self, PyObject* value) {
        return remove(asList<C>(self), value, true);
    }
    static PyObject* remove(List* self, PyObject* value, bool skipDispatch) {
        return onElement(self, value, skipDispatch, names::remove, kv::method<pyRemove>(),
                         [self](const E& element) {
                             Py_ssize_t found = searchIndex(self, element);
                             if (found < 0) return raiseNotInList();
                             return self->table()->removeValueAtIndex(self, found);
                         });
    }

    static int contains(PyObject* self, PyObject* value) {
        E element;
        if (!convert(value, element)) return -1;
        return searchIndex(asList<C>(self), element) >= 0;
    }

};

// Equality with lists and other sized iterables. Every operator but == raises NotImplementedError
// instead of answering NotImplemented, so no reflected comparison follows. Lists compare equal but
// are mutable: they have no hash.
template <class C>
struct Comparison {
    using List = ListOf<C>;

    static PyObject* equals_SameType(List* self, List* other) {
        if (self->length != other->length) Py_RETURN_FALSE;
        const auto* a = self->data;
        const auto* b = other->data;
        const Py_ssize_t n = self->length;
        Py_ssize_t difference;
        if constexpr (isScalar<C>)
            difference = kv::dispatch(
                [=]<kv::VectorIsa I> { return scans::firstDifference<I, byTruth<C>>(a, b, n); });
        else
            difference = firstWhere(n, [=](Py_ssize_t i) { return !equalElements<C>(a[i], b[i]); });
        return PyBool_FromLong(difference < 0);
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

};

}  // namespace kalvor::core_lists
