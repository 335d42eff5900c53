// Native contract of RawListStub: get(i) points at element i of the wrapped typed list inside its
// current range and at the view's one default element everywhere else.
#pragma once
#include "kalvor/data_structures/list_stubs/list_stub.hpp"

#include "kit/declaration.hpp"

#include <cstddef>

namespace kalvor::rawlist_stub {

inline constexpr char kModule[] = "kalvor.data_structures.list_stubs.rawlist_stub";

using list_stub::ListStubObject;
using list_stub::ListStubTable;

struct RawListStubObject;

struct RawListStubTable : ListStubTable {
    // A pointer valid until the next Python code runs: Python code may grow or clear the wrapped
    // list, so a loop calls get() again for every element instead of keeping what it returned.
    void* (*get)(RawListStubObject* self, long index);

    static constexpr const char* kSlotNames[] = {"getSuggestedLength", "get"};
};

// The largest element of any list class (a 4x4 float matrix).
inline constexpr std::size_t kMaxElementSize = 64;

struct RawListStubObject {
    ListStubObject base;
    PyObject* realList;            // the wrapped list, or None for a single value
    PyObject* defaultElementList;  // what the class's fromValues gave; get() never points into it
    char* arrayStart;              // the wrapped list's buffer at construction; get() reads the current one
    void* defaultElement;          // points at defaultStorage
    long realListLength;           // the wrapped list's length at construction: the suggested length
    long elementSize;              // 0 for a single value
    // A copy of the default element, so nothing done to defaultElementList can move what get() hands
    // out; zero past the element. Instances are only as aligned as the interpreter's allocator makes them.
    alignas(alignof(std::max_align_t)) unsigned char defaultStorage[kMaxElementSize];

    const RawListStubTable* table() const {
        return static_cast<const RawListStubTable*>(base.table);
    }
};

}  // namespace kalvor::rawlist_stub

namespace kv {
KV_C_NAME(kalvor::rawlist_stub::RawListStubObject, "RawListStub");
}  // namespace kv
