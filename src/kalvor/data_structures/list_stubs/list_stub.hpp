// Native contract of the list views: a list or one value seen by index.
#pragma once
#include "kit/python.hpp"

namespace kalvor {

struct ListStubObject;

struct ListStubTable {
    long (*getSuggestedLength)(ListStubObject* self);
};

struct ListStubObject {
    PyObject_HEAD
    const ListStubTable* table;
};

inline constexpr const char* kListStubModule = "kalvor.data_structures.list_stubs.list_stub";

}  // namespace kalvor
