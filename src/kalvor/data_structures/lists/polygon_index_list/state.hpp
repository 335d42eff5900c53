// The module's process-wide objects: its classes, its table, the bound typed lists, interned names.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list.hpp"
#include "kit/kit.hpp"

#include <cstdint>
#include <limits>

namespace kalvor::polygon_index_list {

using Self = PolygonIndexListObject;
using Index = std::uint32_t;

// Holds the state that the module's other headers share: the two static types, the native table,
// the bound list classes and the constants. newList in storage.hpp creates an object's fields
// through uintegerList and points the object at table, so binding has to come before the first
// construction. The raise helpers set a Python error; a function returning PyObject* can return
// their result directly, while bool functions such as polygonAt drop it and return false.
inline constexpr char kIteratorName[] = "PolygonIndexListIterator";
// Starts are 32-bit, so the indices of all polygons must be addressable by one.
inline constexpr std::uint64_t kMostIndices = std::numeric_limits<Index>::max();

inline PyTypeObject listType = kv::makeType(kv::qualified<kModule, kClassName>, sizeof(Self),
                                            Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
inline PyTypeObject iteratorType =
    kv::makeType(kv::qualified<kModule, kIteratorName>, 0,
                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
// newList stores this address in the object, not a copy of the slots, so slots written later are
// also seen through objects that already exist.
inline PolygonIndexListTable table{};

inline core_lists::ListClass<Index> uintegerList;
inline core_lists::ListClass<unsigned long> ulongList;

namespace names {
inline kv::Constant append{kv::intern<"append">};
inline kv::Constant extend{kv::intern<"extend">};
inline kv::Constant copy{kv::intern<"copy">};
inline kv::Constant index{kv::intern<"index">};
inline kv::Constant count{kv::intern<"count">};
inline kv::Constant remove{kv::intern<"remove">};
inline kv::Constant copyWithNewOrder{kv::intern<"copyWithNewOrder">};
inline kv::Constant repeated{kv::intern<"repeated">};
inline kv::Constant fromValues{kv::intern<"fromValues">};
inline kv::Constant getMinValue{kv::intern<"getMinValue">};
inline kv::Constant getMaxValue{kv::intern<"getMaxValue">};
inline kv::Constant zero{[] { return PyLong_FromLong(0); }};
// Keyword names of the calls of repeated.
inline kv::Constant lengthAndAmount{[] { return Py_BuildValue("(ss)", "length", "amount"); }};
inline kv::Constant amountOnly{[] { return Py_BuildValue("(s)", "amount"); }};

// Python objects need a running interpreter, so the constants are made by this call and not during
// static initialisation. A constant added above must be listed here too.
inline bool make() {
    return kv::makeConstants({&append, &extend, &copy, &index, &count, &remove, &copyWithNewOrder,
                              &repeated, &fromValues, &getMinValue, &getMaxValue, &zero,
                              &lengthAndAmount, &amountOnly});
}
}  // namespace names

inline Self* asList(PyObject* object) { return reinterpret_cast<Self*>(object); }
// Subclasses pass as well, so a true result does not rule out overridden methods.
inline bool isList(PyObject* object) { return PyObject_TypeCheck(object, &listType); }

// Polygons are counted by polyStarts alone. With starts 0, 4 the answer is 2 even if a script has
// shortened polyLengths, which is why polygonAt tests both lists.
inline Py_ssize_t getLength(Self* self) { return self->polyStarts->length; }

inline PyObject* raiseInconsistent() {
    return kv::raise(PyExc_ValueError, "polygon index list is inconsistent");
}
inline PyObject* raiseOutOfRange() { return kv::raise(PyExc_IndexError, "list index out of range"); }
inline PyObject* raiseTooLong() {
    return kv::raise(PyExc_OverflowError, "polygon index list is too long");
}
inline PyObject* raiseMissingOrderIndex() {
    return kv::raise(PyExc_IndexError, "Not all indices in the new order exist");
}

}  // namespace kalvor::polygon_index_list
