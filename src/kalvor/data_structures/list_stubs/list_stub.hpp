// Native contract of the list views: a list or one value seen by index.
#pragma once
#include "kit/python.hpp"

namespace kalvor::list_stub {

inline constexpr char kModule[] = "kalvor.data_structures.list_stubs.list_stub";

struct ListStubObject;

struct ListStubTable {
    long (*getSuggestedLength)(ListStubObject* self);

    static constexpr const char* kSlotNames[] = {"getSuggestedLength"};
};

struct ListStubObject {
    PyObject_HEAD
    const ListStubTable* table;
};

}  // namespace kalvor::list_stub
