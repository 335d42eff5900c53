// What the native faces of the typed lists share: the classes as bound from core_lists, and running
// a function on a list typed by its bound class. The faces are compiled apart, by concern
// (core_lists_*.cpp); their tables are in core_lists.cpp.
#pragma once
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kit/dispatch.hpp"
#include "kvtest.hpp"

#include <string_view>
#include <tuple>

namespace kvtest::typed_lists {

using namespace kalvor::core_lists;

// Turns an untyped Python object into a typed list pointer plus its class's table, so one generic
// callable can serve every list class. withList walks the shared tuple `classes` in order, tryOne
// tests one entry, and the first match decides the element type the callable sees. The argument
// helpers run before that and leave a Python exception set when they return false, so a caller
// only has to return nullptr. The entries start value-initialised and must be bound before a face
// runs, since tryOne dereferences their table.
template <class E>
struct ClassEntry {
    const char* name;
    ListClass<E> list;
};

// The order is relied on elsewhere: importWithEmptySlot takes entry 0 as FloatList and
// scansAtEachLevel takes entry 12 as BooleanList. std::int8_t occurs twice, for CharList and
// BooleanList, so an entry of that type can be told only by position or name, not by std::get on
// its type. The names below must stay in step with these types.
inline std::tuple<ClassEntry<float>, ClassEntry<double>, ClassEntry<std::int8_t>,
                  ClassEntry<std::uint8_t>, ClassEntry<long>, ClassEntry<unsigned long>,
                  ClassEntry<std::int32_t>, ClassEntry<std::uint32_t>, ClassEntry<std::int16_t>,
                  ClassEntry<std::uint16_t>, ClassEntry<long long>, ClassEntry<unsigned long long>,
                  ClassEntry<std::int8_t>, ClassEntry<kalvor::Vector3>, ClassEntry<kalvor::Euler3>,
                  ClassEntry<kalvor::Matrix4>, ClassEntry<kalvor::Quaternion>, ClassEntry<EdgeIndices>>
    classes{{"FloatList", {}},     {"DoubleList", {}},    {"CharList", {}},
            {"UCharList", {}},     {"LongList", {}},      {"ULongList", {}},
            {"IntegerList", {}},   {"UIntegerList", {}},  {"ShortList", {}},
            {"UShortList", {}},    {"LongLongList", {}},  {"ULongLongList", {}},
            {"BooleanList", {}},   {"Vector3DList", {}},  {"EulerList", {}},
            {"Matrix4x4List", {}}, {"QuaternionList", {}}, {"EdgeIndicesList", {}}};

// The bool says whether the class matched, not whether `f` succeeded: a failing `f` still gives
// true, with `result` null and its exception set.
template <class E, class F>
bool tryOne(ClassEntry<E>& entry, PyObject* value, F& f, PyObject*& result) {
    if (!entry.list.check(value)) return false;
    // The cast relies on the check above. CharList and BooleanList share one object layout, yet
    // each passes its own table, which keeps their conversions apart.
    result = f(reinterpret_cast<ListObject<E>*>(value), *entry.list.table);
    return true;
}

// Runs `f(list, table)` with the list typed by its bound class (subclasses included).
template <class F>
PyObject* withList(PyObject* value, F&& f) {
    PyObject* result = nullptr;
    // The fold stops at the first true, so `f` runs at most once. It is still compiled for every
    // entry, so its body must be valid for scalars, vectors, matrices and edge indices alike.
    bool found = std::apply([&](auto&... entry) { return (tryOne(entry, value, f, result) || ...); },
                            classes);
    // Only an unmatched object gets this error; when a matched call fails, its own exception must
    // survive, hence the separate `found`.
    if (!found) return kv::raise(PyExc_TypeError, "not a typed list: %.200s", Py_TYPE(value)->tp_name);
    return result;
}

// Demands the exact count, after which a face may read args[0] to args[expected - 1] freely.
inline bool arguments(Py_ssize_t nargs, Py_ssize_t expected, const char* usage) {
    if (nargs == expected) return true;
    PyErr_Format(PyExc_TypeError, "usage: %s", usage);
    return false;
}

inline bool index(PyObject* value, Py_ssize_t& out) { return kv::toIndex(value, out); }

// Negative positions are refused, not counted from the end: with length 3, positions 0 to 2 pass
// while -1 and 3 raise IndexError.
template <class List>
bool inRange(List* list, Py_ssize_t position) {
    if (position >= 0 && position < list->length) return true;
    PyErr_SetString(PyExc_IndexError, "position outside the list");
    return false;
}

// Native calls of append and extend (override look-up on), and the slots without a Python method,
// each of the form (list, value).
template <class F>
PyObject* withListAndValue(PyObject* const* args, Py_ssize_t nargs, const char* usage, F&& f) {
    if (!arguments(nargs, 2, usage)) return nullptr;
    PyObject* value = args[1];
    // `value` is a borrowed reference from the caller's argument array, which outlives this call,
    // so no reference is taken here.
    return withList(args[0], [&](auto* list, auto& table) { return f(list, table, value); });
}

// The faces, each in the file of its concern.
PyObject* fields(PyObject*, PyObject* value);
// Faces with `args` and `nargs` have CPython's METH_FASTCALL shape and those with one `value` have
// the METH_O shape; the leading parameter is left unnamed because no face uses it.
PyObject* grow(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* shrinkToLength(PyObject*, PyObject* value);
PyObject* overwrite(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* overwriteFromSelf(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* replaceWithZeros(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* nativeCopy(PyObject*, PyObject* value);
PyObject* nativeClear(PyObject*, PyObject* value);
PyObject* nativeGetMemoryView(PyObject*, PyObject* value);
PyObject* convertInto(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* elementAt(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* roundTrip(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* listTableSlotNames(PyObject*, PyObject*);
// Takes a slot's position in the table, not a list.
PyObject* importWithEmptySlot(PyObject*, PyObject* argument);
PyObject* nativeAppend(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* nativeExtend(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* extendList(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* extendTuple(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* nativeIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* nativeCount(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* nativeRemove(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* searchIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* equalsSameType(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* tryCorrectIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* getValueAtIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* setValueAtIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* removeValueAtIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* nativeInsert(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* nativeReversed(PyObject*, PyObject* value);
PyObject* nativeFill(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* setValuesInSimpleSlice(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* setValuesInExtendedSlice(PyObject*, PyObject* const* args, Py_ssize_t nargs);
PyObject* sliceOfList(PyObject*, PyObject* const* args, Py_ssize_t nargs);
// Here the operation's name comes first and the two lists follow, unlike the faces that start with
// a list.
PyObject* scansAtEachLevel(PyObject*, PyObject* const* args, Py_ssize_t nargs);

// One scan as compiled for instruction set I, made in core_lists_scans_*.cpp.
template <kv::VectorIsa I, class E>
kv::Ref scanOnce(std::string_view operation, bool byTruth, const ListObject<E>* list,
                 const ListObject<E>* other);

}  // namespace kvtest::typed_lists
