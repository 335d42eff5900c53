// Native calls of append, extend, index, count and remove (override look-up on), the sequence
// extensions and the search and comparison slots.
#include "core_lists.hpp"

#include <type_traits>

namespace kvtest::typed_lists {
namespace {

template <class E, class Entry>
bool isClassOf(Entry& entry, const ListTable<E>& table, PyTypeObject*& type) {
    if constexpr (std::is_same_v<Entry, ClassEntry<E>>)
        if (entry.list.table == &table) {
            type = entry.list.type;
            return true;
        }
    return false;
}

// The bound class whose table `table` is.
template <class E>
PyTypeObject* classOf(const ListTable<E>& table) {
    PyTypeObject* type = nullptr;
    std::apply([&](auto&... entry) { (isClassOf(entry, table, type) || ...); }, classes);
    return type;
}

}  // namespace

PyObject* nativeAppend(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    return withListAndValue(args, nargs, "nativeAppend(list, value)", [](auto* list, auto& table, PyObject* v) {
        return table.append(list, v, false);
    });
}

PyObject* nativeExtend(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    return withListAndValue(args, nargs, "nativeExtend(list, values)", [](auto* list, auto& table, PyObject* v) {
        return table.extend(list, v, false);
    });
}

PyObject* extendList(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    return withListAndValue(args, nargs, "extendList(list, values)", [](auto* list, auto& table, PyObject* v) {
        return table.extendList(list, v);
    });
}

PyObject* extendTuple(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    return withListAndValue(args, nargs, "extendTuple(list, values)", [](auto* list, auto& table, PyObject* v) {
        return table.extendTuple(list, v);
    });
}

// Native calls of index, count and remove (override look-up on), and the search slots.
PyObject* nativeIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    return withListAndValue(args, nargs, "nativeIndex(list, value)", [](auto* list, auto& table, PyObject* v) {
        return table.index(list, v, false);
    });
}

PyObject* nativeCount(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    return withListAndValue(args, nargs, "nativeCount(list, value)", [](auto* list, auto& table, PyObject* v) {
        return table.count(list, v, false);
    });
}

PyObject* nativeRemove(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    return withListAndValue(args, nargs, "nativeRemove(list, value)", [](auto* list, auto& table, PyObject* v) {
        return table.remove(list, v, false);
    });
}

// The value is converted by the list's own slot first; the slot itself takes an element.
PyObject* searchIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    return withListAndValue(args, nargs, "searchIndex(list, value)", [](auto* list, auto& table, PyObject* v) -> PyObject* {
        std::remove_pointer_t<decltype(list->data)> element{};
        kv::Ref done = kv::Ref::steal(table.tryConversion(list, v, &element));
        if (!done) return nullptr;
        return PyLong_FromSsize_t(table.searchIndex(list, element));
    });
}

// Both lists must be of one bound class; the slot is only ever called that way.
PyObject* equalsSameType(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arguments(nargs, 2, "equalsSameType(list, other)")) return nullptr;
    PyObject* other = args[1];
    return withList(args[0], [other](auto* list, auto& table) -> PyObject* {
        PyTypeObject* type = classOf(table);
        if (!PyObject_TypeCheck(other, type)) return kv::raiseCannotConvert(other, type);
        return table.equals_SameType(list, reinterpret_cast<decltype(list)>(other));
    });
}

}  // namespace kvtest::typed_lists
