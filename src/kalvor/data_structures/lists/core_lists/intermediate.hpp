// The interpreter form in which getValueAtIndex hands one element to native callers: a float or an
// int for scalars, a dict of the struct's fields for structured elements. Reading it back gives the
// element bit for bit.
#pragma once
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kit/kit.hpp"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kalvor::core_lists {

// Only declared here, so an element type that matches none of the specializations below fails to
// compile instead of being converted in some default way.
template <class E>
struct Intermediate;

template <std::floating_point T>
struct Intermediate<T> {
    static PyObject* make(const T& value) { return PyFloat_FromDouble(static_cast<double>(value)); }
    static bool read(PyObject* form, T* target) {
        double value = PyFloat_AsDouble(form);
        // -1.0 is both an ordinary value and the error return of PyFloat_AsDouble; only a pending
        // exception tells the two apart.
        if (value == -1.0 && PyErr_Occurred()) return false;
        *target = static_cast<T>(value);
        return true;
    }
};

template <std::integral T>
struct Intermediate<T> {
    static PyObject* make(const T& value) {
        // Signedness picks the conversion so that the full range survives: an unsigned 4294967295
        // becomes that positive int, while a signed -1 stays -1.
        if constexpr (std::is_signed_v<T>)
            return PyLong_FromLongLong(static_cast<long long>(value));
        else
            return PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(value));
    }
    static bool read(PyObject* form, T* target) {
        if constexpr (std::is_signed_v<T>) {
            long long value = PyLong_AsLongLong(form);
            if (value == -1 && PyErr_Occurred()) return false;
            *target = static_cast<T>(value);
        } else {
            unsigned long long value = PyLong_AsUnsignedLongLong(form);
            // The error return is the largest unsigned long long, itself a valid value, so the
            // pending exception decides. A negative int ends here with OverflowError.
            if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
            *target = static_cast<T>(value);
        }
        return true;
    }
};

// One field of a struct: its key in the dict, where it lies, and its scalar type.
template <class Scalar>
struct Field {
    using Type = Scalar;
    const char* key;
    // In bytes from the start of the struct; make and read add it to the struct's address.
    std::size_t offset;
};

// The struct form of Intermediate exists only for types with a specialization that has `fields`. A
// field left out of the listing would not reach the dict and would be lost on the way back.
template <class S>
struct FieldsOf;

// Type, key and offset all come from the one member name, so they cannot disagree; renaming a
// member also renames its dict key.
#define KV_FIELD(S, name) Field<decltype(S::name)>{#name, offsetof(S, name)}

template <>
struct FieldsOf<Vector3> {
    static constexpr std::array fields{KV_FIELD(Vector3, x), KV_FIELD(Vector3, y), KV_FIELD(Vector3, z)};
};
template <>
struct FieldsOf<Quaternion> {
    // The listing order is the order in which make inserts the keys, so w comes first. read looks
    // fields up by key and does not depend on it.
    static constexpr std::array fields{KV_FIELD(Quaternion, w), KV_FIELD(Quaternion, x),
                                       KV_FIELD(Quaternion, y), KV_FIELD(Quaternion, z)};
};
template <>
struct FieldsOf<Matrix4> {
    static constexpr std::array fields{
        KV_FIELD(Matrix4, a11), KV_FIELD(Matrix4, a12), KV_FIELD(Matrix4, a13), KV_FIELD(Matrix4, a14),
        KV_FIELD(Matrix4, a21), KV_FIELD(Matrix4, a22), KV_FIELD(Matrix4, a23), KV_FIELD(Matrix4, a24),
        KV_FIELD(Matrix4, a31), KV_FIELD(Matrix4, a32), KV_FIELD(Matrix4, a33), KV_FIELD(Matrix4, a34),
        KV_FIELD(Matrix4, a41), KV_FIELD(Matrix4, a42), KV_FIELD(Matrix4, a43), KV_FIELD(Matrix4, a44)};
};
template <>
struct FieldsOf<EdgeIndices> {
    static constexpr std::array fields{KV_FIELD(EdgeIndices, v1), KV_FIELD(EdgeIndices, v2)};
};

#undef KV_FIELD

// Euler3 mixes float and integer fields, so its fields form a tuple-like list of their own.
template <>
struct FieldsOf<Euler3> {
    static constexpr auto fields = std::make_tuple(
        Field<float>{"x", offsetof(Euler3, x)}, Field<float>{"y", offsetof(Euler3, y)},
        Field<float>{"z", offsetof(Euler3, z)}, Field<std::int8_t>{"order", offsetof(Euler3, order)});
};

template <class S>
    requires requires { FieldsOf<S>::fields; }
struct Intermediate<S> {
    // tuple_size covers both std::array and std::tuple, so uniform and mixed listings share the
    // code below.
    static constexpr std::size_t count = std::tuple_size_v<std::remove_const_t<decltype(FieldsOf<S>::fields)>>;

    // Visits the fields in listing order with their index. The visitor is instantiated for each
    // field type, which lets one lambda handle both float and int8_t. The fold cannot stop early,
    // so visitors that may fail keep their own flag.
    template <class F>
    static void forEachField(F&& visit) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (visit(I, std::get<I>(FieldsOf<S>::fields)), ...);
        }(std::make_index_sequence<count>{});
    }

    // Interned once; null entries are made again at the next call after a failure.
    static PyObject* const* keys() {
        // One array per struct type. It keeps the references that interning returns, so make and
        // read can borrow the keys.
        static std::array<PyObject*, count> made{};
        bool complete = true;
        forEachField([&](std::size_t i, const auto& field) {
            if (made[i] == nullptr) made[i] = PyUnicode_InternFromString(field.key);
            complete = complete && made[i] != nullptr;
        });
        return complete ? made.data() : nullptr;
    }

    static PyObject* make(const S& value) {
        PyObject* const* names = keys();
        if (names == nullptr) return nullptr;
        kv::Ref form = kv::Ref::steal(PyDict_New());
        if (!form) return nullptr;
        bool ok = true;
        forEachField([&](std::size_t i, const auto& field) {
            // After a failure the remaining fields are skipped, so no further Python calls run
            // with an exception pending.
            if (!ok) return;
            using T = typename std::remove_cvref_t<decltype(field)>::Type;
            T scalar{};
            std::memcpy(&scalar, reinterpret_cast<const char*>(&value) + field.offset, sizeof(T));
            kv::Ref item = kv::Ref::steal(Intermediate<T>::make(scalar));
            // The dict takes its own reference and item drops its one at the end of the visit. A
            // null item short-circuits before PyDict_SetItem.
            ok = item && PyDict_SetItem(form.get(), names[i], item.get()) == 0;
        });
        return ok ? form.release() : nullptr;
    }

    static bool read(PyObject* form, S* target) {
        PyObject* const* names = keys();
        if (names == nullptr) return false;
        if (!PyDict_Check(form)) {
            PyErr_Format(PyExc_TypeError, "expected a dict, not %.200s", Py_TYPE(form)->tp_name);
            return false;
        }
        // Fields are read into a copy, so a missing or unconvertible one leaves the target
        // untouched: if the last field fails, those read before it are discarded too.
        S value = *target;
        bool ok = true;
        forEachField([&](std::size_t i, const auto& field) {
            if (!ok) return;
            using T = typename std::remove_cvref_t<decltype(field)>::Type;
            PyObject* item = PyDict_GetItemWithError(form, names[i]);  // borrowed
            if (item == nullptr) {
                // A null item without an exception means the key is absent; an error raised by the
                // lookup itself is kept. Extra keys in the dict are ignored.
                if (!PyErr_Occurred()) PyErr_SetObject(PyExc_KeyError, names[i]);
                ok = false;
                return;
            }
            T scalar{};
            ok = Intermediate<T>::read(item, &scalar);
            if (ok) std::memcpy(reinterpret_cast<char*>(&value) + field.offset, &scalar, sizeof(T));
        });
        if (ok) *target = value;
        return ok;
    }
};

}  // namespace kalvor::core_lists
