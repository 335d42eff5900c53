// Python values to and from elements: the scalar types with the messages of each width, the host
// math structs through the bound conversion module, edges on our own; the interpreter form in which
// getValueAtIndex hands an element to native callers; items of Python lists and tuples.
#pragma once
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/data_structures/lists/core_lists/outside.hpp"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kalvor::core_lists {

template <std::floating_point T>
struct FloatingConversion {
    using Value = T;
    static bool from(PyObject* value, T* target) {
        double wide;
        if (!kv::toDouble(value, wide)) return false;
        *target = static_cast<T>(wide);  // float: nearest, ties to even; overflow gives infinity
        return true;
    }
    static PyObject* toPy(const T* value) { return PyFloat_FromDouble(static_cast<double>(*value)); }
    static PyObject* toPyNumber(const T* value) { return toPy(value); }
};

// The C spelling used in range messages ("value too large to convert to unsigned short").
template <class T>
struct IntegerSpelling;
template <> struct IntegerSpelling<std::int8_t> { static constexpr const char* name = "char"; };
template <> struct IntegerSpelling<std::uint8_t> { static constexpr const char* name = "unsigned char"; };
template <> struct IntegerSpelling<std::int16_t> { static constexpr const char* name = "short"; };
template <> struct IntegerSpelling<std::uint16_t> { static constexpr const char* name = "unsigned short"; };
template <> struct IntegerSpelling<std::int32_t> { static constexpr const char* name = "int"; };
template <> struct IntegerSpelling<std::uint32_t> { static constexpr const char* name = "unsigned int"; };
template <> struct IntegerSpelling<long> { static constexpr const char* name = "long"; };
template <> struct IntegerSpelling<unsigned long> { static constexpr const char* name = "unsigned long"; };
template <> struct IntegerSpelling<long long> { static constexpr const char* name = "PY_LONG_LONG"; };
template <> struct IntegerSpelling<unsigned long long> {
    static constexpr const char* name = "unsigned PY_LONG_LONG";
};

template <std::integral T>
struct IntegerConversion {
    using Value = T;

    static bool from(PyObject* value, T* target) {
        if (PyLong_Check(value)) return fromInt(value, target);
        kv::Ref integer = kv::toPyInt(value);  // floats truncate; strings and None refuse
        return integer && fromInt(integer.get(), target);
    }

    static PyObject* toPy(const T* value) {
        if constexpr (std::is_signed_v<T>)
            return PyLong_FromLongLong(static_cast<long long>(*value));
        else
            return PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(*value));
    }
    static PyObject* toPyNumber(const T* value) { return toPy(value); }

private:
    static bool fromInt(PyObject* integer, T* target) {
        int overflow = 0;
        long long wide = PyLong_AsLongLongAndOverflow(integer, &overflow);
        if (wide == -1 && PyErr_Occurred()) return false;
        if constexpr (std::is_signed_v<T>) {
            if (overflow != 0) {
                PyLong_AsLongLong(integer);  // raises the interpreter's own OverflowError
                return false;
            }
            if (wide < std::numeric_limits<T>::min() || wide > std::numeric_limits<T>::max()) {
                PyErr_Format(PyExc_OverflowError, "value too large to convert to %s",
                             IntegerSpelling<T>::name);
                return false;
            }
            *target = static_cast<T>(wide);
        } else {
            // The sign test comes first: every negative value gets the class's own message.
            if (overflow < 0 || (overflow == 0 && wide < 0)) {
                PyErr_Format(PyExc_OverflowError, "can't convert negative value to %s",
                             IntegerSpelling<T>::name);
                return false;
            }
            unsigned long long magnitude = static_cast<unsigned long long>(wide);
            if (overflow > 0) {
                magnitude = PyLong_AsUnsignedLongLong(integer);
                if (magnitude == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
            }
            if (magnitude > std::numeric_limits<T>::max()) {
                PyErr_Format(PyExc_OverflowError, "value too large to convert to %s",
                             IntegerSpelling<T>::name);
                return false;
            }
            *target = static_cast<T>(magnitude);
        }
        return true;
    }
};

// Stores what the char conversion yields (5 stays 5) and reads back its truth.
struct BooleanConversion : IntegerConversion<std::int8_t> {
    static PyObject* toPy(const std::int8_t* value) { return PyBool_FromLong(*value != 0); }
};

template <class Struct, auto Setter, auto Maker>
struct HostMathConversion {
    using Value = Struct;
    static bool from(PyObject* value, Struct* target) {
        kv::Ref done = kv::Ref::steal((siblings.*Setter)(target, value));
        return static_cast<bool>(done);
    }
    static PyObject* toPy(const Struct* value) { return (siblings.*Maker)(const_cast<Struct*>(value)); }
};

using Vector3Conversion =
    HostMathConversion<Vector3, &SiblingFunctions::setVector3, &SiblingFunctions::toPyVector3>;
using Euler3Conversion =
    HostMathConversion<Euler3, &SiblingFunctions::setEuler3, &SiblingFunctions::toPyEuler3>;
using Matrix4Conversion =
    HostMathConversion<Matrix4, &SiblingFunctions::setMatrix4, &SiblingFunctions::toPyMatrix4>;
using QuaternionConversion = HostMathConversion<Quaternion, &SiblingFunctions::setQuaternion,
                                                &SiblingFunctions::toPyQuaternion>;

struct EdgeIndicesConversion {
    using Value = EdgeIndices;
    static bool from(PyObject* value, EdgeIndices* target) {
        Py_ssize_t length = PyObject_Length(value);
        if (length < 0) return false;
        if (length != 2) {
            PyErr_SetString(PyExc_TypeError, "length has to be 2");
            return false;
        }
        EdgeIndices edge{};  // set before use; GCC cannot always see it
        return item(value, 0, &edge.v1) && item(value, 1, &edge.v2) && (*target = edge, true);
    }
    static PyObject* toPy(const EdgeIndices* value) {
        return Py_BuildValue("(kk)", static_cast<unsigned long>(value->v1),
                             static_cast<unsigned long>(value->v2));
    }

private:
    // value[i] as the interpreter gives it, so a mapping answers with its value under the key i.
    static bool item(PyObject* value, long index, std::uint32_t* target) {
        kv::Ref key = kv::Ref::steal(PyLong_FromLong(index));
        if (!key) return false;
        kv::Ref found = kv::Ref::steal(PyObject_GetItem(value, key.get()));
        return found && IntegerConversion<std::uint32_t>::from(found.get(), target);
    }
};

// The intermediate form: a float or an int for scalars, a dict of the struct's fields for structured
// elements. Reading it back gives the element bit for bit.

// One field of a struct: its key in the dict, where it lies, and its scalar type.
template <class Scalar>
struct Field {
    using Type = Scalar;
    kv::Constant* key;
    std::size_t offset;
};

// Keys are shared by every struct that has a field of that name.
template <kv::Name Key>
inline kv::Constant fieldKey{kv::intern<Key>};

template <class S>
struct FieldsOf;

#define KV_FIELD(S, name) Field<decltype(S::name)>{&fieldKey<#name>, offsetof(S, name)}

template <>
struct FieldsOf<Vector3> {
    static constexpr std::array fields{KV_FIELD(Vector3, x), KV_FIELD(Vector3, y), KV_FIELD(Vector3, z)};
};
template <>
struct FieldsOf<Quaternion> {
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
// Euler3 mixes float and integer fields, so its fields form a tuple.
template <>
struct FieldsOf<Euler3> {
    static constexpr std::tuple fields{KV_FIELD(Euler3, x), KV_FIELD(Euler3, y), KV_FIELD(Euler3, z),
                                       KV_FIELD(Euler3, order)};
};

#undef KV_FIELD

// Structs; the scalar forms follow.
template <class S>
struct Intermediate {
    static constexpr auto& fields = FieldsOf<S>::fields;
    static constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;

    template <class F>
    static void forEachField(F&& visit) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (visit(std::get<I>(fields)), ...);
        }(std::make_index_sequence<count>{});
    }

    // For the start-up.
    static bool makeKeys() {
        return std::apply([](const auto&... field) { return kv::makeConstants({field.key...}); },
                          fields);
    }

    static PyObject* make(const S& value) {
        kv::Ref form = kv::Ref::steal(PyDict_New());
        if (!form) return nullptr;
        bool ok = true;
        forEachField([&](const auto& field) {
            if (!ok) return;
            using T = typename std::remove_cvref_t<decltype(field)>::Type;
            T scalar{};
            std::memcpy(&scalar, reinterpret_cast<const char*>(&value) + field.offset, sizeof(T));
            kv::Ref item = kv::Ref::steal(Intermediate<T>::make(scalar));
            ok = item && PyDict_SetItem(form.get(), field.key->get(), item.get()) == 0;
        });
        return ok ? form.release() : nullptr;
    }

    static bool read(PyObject* form, S* target) {
        if (!PyDict_Check(form)) {
            PyErr_Format(PyExc_TypeError, "expected a dict, not %.200s", Py_TYPE(form)->tp_name);
            return false;
        }
        S value = *target;
        bool ok = true;
        forEachField([&](const auto& field) {
            if (!ok) return;
            using T = typename std::remove_cvref_t<decltype(field)>::Type;
            PyObject* item = PyDict_GetItemWithError(form, field.key->get());  // borrowed
            if (item == nullptr) {
                if (!PyErr_Occurred()) PyErr_SetObject(PyExc_KeyError, field.key->get());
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

template <std::floating_point T>
struct Intermediate<T> {
    static PyObject* make(const T& value) { return PyFloat_FromDouble(static_cast<double>(value)); }
    static bool read(PyObject* form, T* target) {
        double value = PyFloat_AsDouble(form);
        if (value == -1.0 && PyErr_Occurred()) return false;
        *target = static_cast<T>(value);
        return true;
    }
};

template <std::integral T>
struct Intermediate<T> {
    static PyObject* make(const T& value) { return IntegerConversion<T>::toPy(&value); }
    static bool read(PyObject* form, T* target) {
        if constexpr (std::is_signed_v<T>) {
            long long value = PyLong_AsLongLong(form);
            if (value == -1 && PyErr_Occurred()) return false;
            *target = static_cast<T>(value);
        } else {
            unsigned long long value = PyLong_AsUnsignedLongLong(form);
            if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
            *target = static_cast<T>(value);
        }
        return true;
    }
};

// Items of a Python list or tuple, read by index from its item array. A list can shrink while one
// of its items converts (the conversion may run Python code), so its size is read at every step and
// the item is held by a reference of our own while it converts.
template <bool IsList>
Py_ssize_t itemCount(PyObject* values) {
    return IsList ? PyList_GET_SIZE(values) : PyTuple_GET_SIZE(values);
}

// Empty, with no error set, when the sequence has `index` items or fewer.
template <bool IsList>
kv::Ref heldItem(PyObject* values, Py_ssize_t index) {
    if (index >= itemCount<IsList>(values)) return kv::Ref();
    if constexpr (IsList)
        return kv::Ref::borrow(PyList_GET_ITEM(values, index));
    else
        return kv::Ref::borrow(PyTuple_GET_ITEM(values, index));
}

}  // namespace kalvor::core_lists
