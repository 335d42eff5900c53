// Native contract of RawListStub: get(i) points at element i of the wrapped typed list inside its
// range and at the one default element everywhere else.
#pragma once
#include "kalvor/data_structures/list_stubs/list_stub.hpp"

namespace kalvor::rawlist_stub {

inline constexpr char kModule[] = "kalvor.data_structures.list_stubs.rawlist_stub";

using list_stub::ListStubObject;
using list_stub::ListStubTable;

struct RawListStubObject;

struct RawListStubTable : ListStubTable {
    void* (*get)(RawListStubObject* self, long index);

    static constexpr const char* kSlotNames[] = {"getSuggestedLength", "get"};
};

struct RawListStubObject {
    ListStubObject base;
    PyObject* realList;            // the wrapped list, or None for a single value
    PyObject* defaultElementList;  // one element of the view's list class
    char* arrayStart;              // the wrapped list's buffer, taken at construction
    void* defaultElement;
    long realListLength;
    long elementSize;

    const RawListStubTable* table() const {
        return static_cast<const RawListStubTable*>(base.table);
    }
};

}  // namespace kalvor::rawlist_stub
