// Native contract of kalvor.data_structures.lists.core_lists: the layout of every typed list, its
// 35-slot method table, and binding the classes from another module.
#pragma once
#include "kalvor/data_structures/lists/rawlist.hpp"
#include "kalvor/math/types.hpp"
#include "kit/errors.hpp"
#include "kit/table.hpp"

#include <cstdint>

namespace kalvor::core_lists {

inline constexpr char kModule[] = "kalvor.data_structures.lists.core_lists";

using rawlist::RawListObject;
using rawlist::RawListTable;

struct EdgeIndices {
    std::uint32_t v1, v2;
};

template <class E>
struct ListObject;

// Slots 0-3 are RawList's. Overridable operations carry `skipDispatch`: native callers pass false so
// that a Python subclass's override runs; the class's own Python method passes true.
template <class E>
struct ListTable : RawListTable {
    using List = ListObject<E>;
    PyObject* (*grow)(List* self, Py_ssize_t minCapacity);
    void (*shrinkToLength)(List* self);
    PyObject* (*replaceArray)(List* self, E* newData, Py_ssize_t newLength, Py_ssize_t newCapacity);
    PyObject* (*copy)(List* self, bool skipDispatch);
    PyObject* (*clear)(List* self, bool skipDispatch);
    PyObject* (*fill)(List* self, PyObject* value, bool skipDispatch);
    PyObject* (*append)(List* self, PyObject* value, bool skipDispatch);
    PyObject* (*extend)(List* self, PyObject* values, bool skipDispatch);
    PyObject* (*extendList)(List* self, PyObject* values);
    PyObject* (*extendTuple)(List* self, PyObject* values);
    PyObject* (*remove)(List* self, PyObject* value, bool skipDispatch);
    PyObject* (*index)(List* self, PyObject* value, bool skipDispatch);
    Py_ssize_t (*searchIndex)(List* self, E value);
    PyObject* (*count)(List* self, PyObject* value, bool skipDispatch);
    PyObject* (*insert)(List* self, Py_ssize_t index, PyObject* value, bool skipDispatch);
    PyObject* (*getMemoryView)(List* self, bool skipDispatch);
    PyObject* (*getValuesInSlice)(List* self, PyObject* sliceObject);
    PyObject* (*setValuesInSlice)(List* self, PyObject* sliceObject, PyObject* values);
    PyObject* (*removeValuesInSlice)(List* self, PyObject* sliceObject);
    PyObject* (*setValuesInSimpleSlice)(List* self, Py_ssize_t start, Py_ssize_t stop, PyObject* values);
    PyObject* (*setValuesInExtendedSlice)(List* self, Py_ssize_t start, Py_ssize_t stop,
                                          Py_ssize_t step, PyObject* values);
    PyObject* (*getValueAtIndex)(List* self, Py_ssize_t index);
    PyObject* (*setValueAtIndex)(List* self, Py_ssize_t index, E value);
    PyObject* (*removeValueAtIndex)(List* self, Py_ssize_t index);
    PyObject* (*reversed)(List* self, bool skipDispatch);
    PyObject* (*overwrite)(List* self, List* other, Py_ssize_t index);
    PyObject* (*overwriteArray)(List* self, E* array, Py_ssize_t arrayLength, Py_ssize_t index);
    PyObject* (*tryConversion)(List* self, PyObject* value, E* target);
    PyObject* (*toPyObject)(List* self, E* value);
    PyObject* (*equals_SameType)(List* self, List* other);
    PyObject* (*tryCorrectIndex)(List* self, Py_ssize_t index);

    static constexpr const char* kSlotNames[] = {
        "getPointer",       "getElementSize",   "getLength",
        "getCapacity",      "grow",             "shrinkToLength",
        "replaceArray",     "copy",             "clear",
        "fill",             "append",           "extend",
        "extendList",       "extendTuple",      "remove",
        "index",            "searchIndex",      "count",
        "insert",           "getMemoryView",    "getValuesInSlice",
        "setValuesInSlice", "removeValuesInSlice", "setValuesInSimpleSlice",
        "setValuesInExtendedSlice", "getValueAtIndex", "setValueAtIndex",
        "removeValueAtIndex", "reversed",       "overwrite",
        "overwriteArray",   "tryConversion",    "toPyObject",
        "equals_SameType",  "tryCorrectIndex"};
};

// Native users create a list of the length they need and read and write data and length directly.
template <class E>
struct ListObject {
    RawListObject base;
    E* data;
    Py_ssize_t length;
    Py_ssize_t capacity;
    // Buffers exported through memory views; while any is held the buffer must not move.
    Py_ssize_t exports;

    const ListTable<E>* table() const { return static_cast<const ListTable<E>*>(base.table); }
    PyObject* object() { return reinterpret_cast<PyObject*>(this); }
};

using FloatList = ListObject<float>;
using DoubleList = ListObject<double>;
using CharList = ListObject<std::int8_t>;
using UCharList = ListObject<std::uint8_t>;
using LongList = ListObject<long>;
using ULongList = ListObject<unsigned long>;
using IntegerList = ListObject<std::int32_t>;
using UIntegerList = ListObject<std::uint32_t>;
using ShortList = ListObject<std::int16_t>;
using UShortList = ListObject<std::uint16_t>;
using LongLongList = ListObject<long long>;
using ULongLongList = ListObject<unsigned long long>;
using BooleanList = ListObject<std::int8_t>;  // same layout as CharList; another class
using Vector3DList = ListObject<Vector3>;
using EulerList = ListObject<Euler3>;
using Matrix4x4List = ListObject<Matrix4>;
using QuaternionList = ListObject<Quaternion>;
using EdgeIndicesList = ListObject<EdgeIndices>;

// The check of a list argument: `value` as an instance of the bound class `type` (a subclass's too:
// only the native layout is read), or null with the TypeError that names the argument `name`.
template <class Object = PyObject>
Object* argument(PyTypeObject* type, PyObject* value, const char* name) {
    if (PyObject_TypeCheck(value, type)) return reinterpret_cast<Object*>(value);
    kv::raiseArgumentType(name, type, value);
    return nullptr;
}

// The same for a parameter that also takes None, which the operation's first use of it refuses.
inline bool argumentOrNone(PyTypeObject* type, PyObject* value, const char* name) {
    return value == Py_None || argument(type, value, name) != nullptr;
}

// A bound list class: its type object and its table.
template <class E>
struct ListClass {
    PyTypeObject* type = nullptr;
    const ListTable<E>* table = nullptr;

    bool bind(const kv::Sibling& coreLists, const char* className) {
        return kv::bindType<ListObject<E>>(coreLists, className, type, table);
    }
    bool check(PyObject* value) const { return PyObject_TypeCheck(value, type); }
    ListObject<E>* argument(PyObject* value, const char* name) const {
        return core_lists::argument<ListObject<E>>(type, value, name);
    }

    // A new list of `length` uninitialised elements, or the error marker.
    ListObject<E>* create(Py_ssize_t length) const {
        kv::Ref size = kv::Ref::steal(PyLong_FromSsize_t(length));
        if (!size) return nullptr;
        return reinterpret_cast<ListObject<E>*>(
            PyObject_CallOneArg(reinterpret_cast<PyObject*>(type), size.get()));
    }
};

}  // namespace kalvor::core_lists

// Declaration texts spell the lists by class name. BooleanList shares CharList's layout type, so a
// declaration taking one reads "CharList *".
namespace kv {
KV_C_NAME(kalvor::core_lists::FloatList, "FloatList");
KV_C_NAME(kalvor::core_lists::DoubleList, "DoubleList");
KV_C_NAME(kalvor::core_lists::CharList, "CharList");
KV_C_NAME(kalvor::core_lists::UCharList, "UCharList");
KV_C_NAME(kalvor::core_lists::LongList, "LongList");
KV_C_NAME(kalvor::core_lists::ULongList, "ULongList");
KV_C_NAME(kalvor::core_lists::IntegerList, "IntegerList");
KV_C_NAME(kalvor::core_lists::UIntegerList, "UIntegerList");
KV_C_NAME(kalvor::core_lists::ShortList, "ShortList");
KV_C_NAME(kalvor::core_lists::UShortList, "UShortList");
KV_C_NAME(kalvor::core_lists::LongLongList, "LongLongList");
KV_C_NAME(kalvor::core_lists::ULongLongList, "ULongLongList");
KV_C_NAME(kalvor::core_lists::Vector3DList, "Vector3DList");
KV_C_NAME(kalvor::core_lists::EulerList, "EulerList");
KV_C_NAME(kalvor::core_lists::Matrix4x4List, "Matrix4x4List");
KV_C_NAME(kalvor::core_lists::QuaternionList, "QuaternionList");
KV_C_NAME(kalvor::core_lists::EdgeIndicesList, "EdgeIndicesList");
}  // namespace kv
