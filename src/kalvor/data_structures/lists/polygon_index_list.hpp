// Native contract of kalvor.data_structures.lists.polygon_index_list: polygons as runs of vertex
// indices in three UIntegerLists, the 17-slot method table, and binding the class from another module.
#pragma once
#include "kalvor/data_structures/lists/core_lists.hpp"

namespace kalvor::polygon_index_list {

inline constexpr char kModule[] = "kalvor.data_structures.lists.polygon_index_list";
inline constexpr char kClassName[] = "PolygonIndexList";

using core_lists::UIntegerList;
using core_lists::ULongList;

struct PolygonIndexListObject;

// Overridable operations carry `skipOverride`: native callers pass false so that a Python subclass's
// method of the same name runs instead; the class's own Python methods pass true.
struct PolygonIndexListTable {
    using Self = PolygonIndexListObject;
    Py_ssize_t (*getLength)(Self* self);
    PyObject* (*append)(Self* self, PyObject* value, bool skipOverride);
    PyObject* (*extend)(Self* self, PyObject* values, bool skipOverride);
    PyObject* (*copy)(Self* self, bool skipOverride);
    PyObject* (*index)(Self* self, PyObject* value, bool skipOverride);
    PyObject* (*count)(Self* self, PyObject* value, bool skipOverride);
    PyObject* (*remove)(Self* self, PyObject* value, bool skipOverride);
    PyObject* (*getElementAtIndex)(Self* self, Py_ssize_t index);
    PyObject* (*getValuesInSlice)(Self* self, PyObject* sliceObject);
    PyObject* (*setElementAtIndex)(Self* self, Py_ssize_t index, PyObject* value);
    PyObject* (*setElementAtIndex_SameLength)(Self* self, Py_ssize_t index, PyObject* value);
    PyObject* (*setElementAtIndex_DifferentLength)(Self* self, Py_ssize_t index, PyObject* value);
    PyObject* (*removeElementAtIndex)(Self* self, Py_ssize_t index);
    // `checkIndices` null means true.
    PyObject* (*copyWithNewOrder)(Self* self, ULongList* newOrder, bool skipOverride, PyObject* checkIndices);
    PyObject* (*extend_SameType)(Self* self, Self* otherList);
    PyObject* (*isValueValid)(Self* self, PyObject* value);
    PyObject* (*tryCorrectIndex)(Self* self, Py_ssize_t index);

    static constexpr const char* kSlotNames[] = {
        "getLength",          "append",
        "extend",             "copy",
        "index",              "count",
        "remove",             "getElementAtIndex",
        "getValuesInSlice",   "setElementAtIndex",
        "setElementAtIndex_SameLength", "setElementAtIndex_DifferentLength",
        "removeElementAtIndex", "copyWithNewOrder",
        "extend_SameType",    "isValueValid",
        "tryCorrectIndex"};
};

// Polygon i is the polyLengths[i] values of `indices` from polyStarts[i]. The three lists are live
// and scripts may change them, so readers check every polygon they touch against the lists' lengths.
struct PolygonIndexListObject {
    PyObject_HEAD
    const PolygonIndexListTable* table;
    UIntegerList* indices;
    UIntegerList* polyStarts;
    UIntegerList* polyLengths;

    PyObject* object() { return reinterpret_cast<PyObject*>(this); }
};

// The bound class: its type object and its table.
struct PolygonIndexListClass {
    PyTypeObject* type = nullptr;
    const PolygonIndexListTable* table = nullptr;

    bool bind(const kv::Sibling& polygonIndexList) {
        return kv::bindType<PolygonIndexListObject>(polygonIndexList, kClassName, type, table);
    }
    bool check(PyObject* value) const { return PyObject_TypeCheck(value, type); }
    PolygonIndexListObject* argument(PyObject* value, const char* name) const {
        return core_lists::argument<PolygonIndexListObject>(type, value, name);
    }

    // A new list with zeroed fields of these lengths, or the error marker; the caller writes the
    // back-to-back layout into them.
    PolygonIndexListObject* create(Py_ssize_t indicesAmount, Py_ssize_t polygonAmount) const {
        return reinterpret_cast<PolygonIndexListObject*>(PyObject_CallFunction(
            reinterpret_cast<PyObject*>(type), "nn", indicesAmount, polygonAmount));
    }
};

}  // namespace kalvor::polygon_index_list
