// Finding and comparing elements. Scans go over buffers in blocks of fixed length, each tested
// without a branch per element so that the compiler can vectorise it. A value searched for is
// converted to the element type first and a conversion error passes on: a value that cannot be an
// element is never reported as absent. Only == compares lists.
#pragma once
#include "kalvor/data_structures/lists/core_lists/classes.hpp"

#include <array>
#include <bit>
#include <type_traits>

namespace kalvor::core_lists {

// Scans: only a block that holds a hit is walked element by element.
inline constexpr Py_ssize_t kScanBlock = 64;

// The first i in [0, n) for which hit(i) holds (is true or non-zero), or -1.
template <class Hit>
Py_ssize_t firstWhere(Py_ssize_t n, Hit&& hit) {
    using Result = decltype(hit(Py_ssize_t{0}));
    using Marks = std::conditional_t<std::is_same_v<Result, bool>, unsigned, Result>;
    Py_ssize_t i = 0;
    for (; i + kScanBlock <= n; i += kScanBlock) {
        Marks any = 0;
        for (Py_ssize_t j = 0; j < kScanBlock; ++j) any |= hit(i + j);
        if (any != 0) break;
    }
    for (; i < n; ++i)
        if (hit(i)) return i;
    return -1;
}

// How many i in [0, n) hit(i) holds for.
template <class Hit>
Py_ssize_t countWhere(Py_ssize_t n, Hit&& hit) {
    Py_ssize_t count = 0, i = 0;
    for (; i + kScanBlock <= n; i += kScanBlock) {
        unsigned part = 0;
        for (Py_ssize_t j = 0; j < kScanBlock; ++j) part += hit(i + j);
        count += part;
    }
    for (; i < n; ++i) count += hit(i);
    return count;
}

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
constexpr bool equalElements(const ElementOf<C>& a, const ElementOf<C>& b) {
    if constexpr (C::kind == Kind::Boolean)
        return (a != 0) == (b != 0);
    else if constexpr (std::is_arithmetic_v<ElementOf<C>>)
        return a == b;
    else
        return sameFields(a, b);
}

// Non-zero (or true) when the elements are not equal. For integers their difference in bits, which
// the compiler vectorises where an integer comparison of that width has no vector instruction.
template <class C>
constexpr auto differentElements(const ElementOf<C>& a, const ElementOf<C>& b) {
    using E = ElementOf<C>;
    if constexpr (C::kind == Kind::Integer)
        return static_cast<std::make_unsigned_t<E>>(a ^ b);
    else
        return !equalElements<C>(a, b);
}

template <class C>
struct Search {
    using E = ElementOf<C>;
    using List = ListOf<C>;

    static Py_ssize_t searchIndex(List* self, E value) {
        const E* data = self->data;
        return firstWhere(self->length, [=](Py_ssize_t i) { return equalElements<C>(data[i], value); });
    }

    static Py_ssize_t countOf(const List* self, const E& value) {
        const E* data = self->data;
        return countWhere(self->length, [=](Py_ssize_t i) { return equalElements<C>(data[i], value); });
    }

    static bool convert(PyObject* value, E& element) { return C::Conversion::from(value, &element); }

    static PyObject* raiseNotInList() { return kv::raise(PyExc_ValueError, "value not in list"); }

    // The override rule first; then the value as an element, handed to `body`.
    template <class Body>
    static PyObject* onElement(List* self, PyObject* value, bool skipDispatch, const kv::Constant& name,
                               PyCFunction own, Body body) {
        if (!skipDispatch)
            if (auto result = runOverride(self->object(), name, own, value)) return *result;
        E element;
        if (!convert(value, element)) return nullptr;
        return body(element);
    }

    static PyObject* pyIndex(PyObject* self, PyObject* value) { return index(asList<C>(self), value, true); }
    static PyObject* index(List* self, PyObject* value, bool skipDispatch) {
        return onElement(self, value, skipDispatch, names::index, pyIndex, [self](const E& element) {
            Py_ssize_t found = searchIndex(self, element);
            return found >= 0 ? PyLong_FromSsize_t(found) : raiseNotInList();
        });
    }

    static PyObject* pyCount(PyObject* self, PyObject* value) { return count(asList<C>(self), value, true); }
    static PyObject* count(List* self, PyObject* value, bool skipDispatch) {
        return onElement(self, value, skipDispatch, names::count, pyCount, [self](const E& element) {
            return PyLong_FromSsize_t(countOf(self, element));
        });
    }

    static PyObject* pyRemove(PyObject* self, PyObject* value) { return remove(asList<C>(self), value, true); }
    static PyObject* remove(List* self, PyObject* value, bool skipDispatch) {
        return onElement(self, value, skipDispatch, names::remove, pyRemove, [self](const E& element) {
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
        bool differs = firstWhere(self->length,
                                  [=](Py_ssize_t i) { return differentElements<C>(a[i], b[i]); }) >= 0;
        return PyBool_FromLong(!differs);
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
