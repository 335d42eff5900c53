// The abstract typed list: the four operations through which type-independent code reaches any list.
#pragma once
#include "kit/python.hpp"

namespace kalvor::rawlist {

inline constexpr char kModule[] = "kalvor.data_structures.lists.rawlist";

struct RawListObject;

// Every list's table starts with these four slots, in this order.
struct RawListTable {
    void* (*getPointer)(RawListObject* self);
    int (*getElementSize)(RawListObject* self);
    Py_ssize_t (*getLength)(RawListObject* self);
    Py_ssize_t (*getCapacity)(RawListObject* self);

    static constexpr const char* kSlotNames[] = {"getPointer", "getElementSize", "getLength",
                                                 "getCapacity"};
};

struct RawListObject {
    PyObject_HEAD
    const RawListTable* table;
};

}  // namespace kalvor::rawlist
