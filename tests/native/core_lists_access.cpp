// Item access, slices, insertion, reversal and filling as native callers reach them.
#include "core_lists.hpp"

#include <type_traits>

namespace kvtest::typed_lists {

// Forwards Python calls to the item, slice, insertion, reversal and fill slots of a list's table.
// Where a face takes a count of arguments and indexes, it checks and converts them first, then
// lets withList find the class and calls one slot on the typed pointer; a bad index is thus
// reported before the first argument is examined as a list. Indexes reach the slots as given,
// negative or past the end, because no range is checked here. The slot's result, nullptr included,
// is returned unchanged.
PyObject* tryCorrectIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t i;
    // The order within the condition matters: args[1] may be read only once the count is known,
    // and `i` has a value only after the conversion succeeds.
    if (!arguments(nargs, 2, "tryCorrectIndex(list, index)") || !index(args[1], i)) return nullptr;
    return withList(args[0], [i](auto* list, auto& table) { return table.tryCorrectIndex(list, i); });
}

PyObject* getValueAtIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t i;
    if (!arguments(nargs, 2, "getValueAtIndex(list, index)") || !index(args[1], i)) return nullptr;
    return withList(args[0], [i](auto* list, auto& table) { return table.getValueAtIndex(list, i); });
}

// The value is converted with the list's own slot, then stored by index.
PyObject* setValueAtIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t i;
    if (!arguments(nargs, 3, "setValueAtIndex(list, index, value)") || !index(args[1], i)) return nullptr;
    PyObject* value = args[2];
    // The return type is spelled out because the body returns both nullptr and a PyObject*, which
    // deduction would reject.
    return withList(args[0], [=](auto* list, auto& table) -> PyObject* {
        std::remove_pointer_t<decltype(list->data)> element{};
        // `done` only signals success and drops its reference on leaving. Converting into a local
        // first means a value that cannot be converted never reaches the storing slot.
        kv::Ref done = kv::Ref::steal(table.tryConversion(list, value, &element));
        if (!done) return nullptr;
        return table.setValueAtIndex(list, i, element);
    });
}

PyObject* removeValueAtIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t i;
    if (!arguments(nargs, 2, "removeValueAtIndex(list, index)") || !index(args[1], i)) return nullptr;
    return withList(args[0], [i](auto* list, auto& table) { return table.removeValueAtIndex(list, i); });
}

PyObject* nativeInsert(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t i;
    if (!arguments(nargs, 3, "nativeInsert(list, index, value)") || !index(args[1], i)) return nullptr;
    PyObject* value = args[2];
    // The trailing `false` keeps override look-up on, so a Python subclass's own method can take
    // the call; reversed and fill below pass it likewise.
    return withList(args[0], [=](auto* list, auto& table) { return table.insert(list, i, value, false); });
}

PyObject* nativeReversed(PyObject*, PyObject* value) {
    return withList(value, [](auto* list, auto& table) { return table.reversed(list, false); });
}

PyObject* nativeFill(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arguments(nargs, 2, "nativeFill(list, value)")) return nullptr;
    PyObject* value = args[1];
    return withList(args[0], [=](auto* list, auto& table) { return table.fill(list, value, false); });
}

PyObject* setValuesInSimpleSlice(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t start, stop;
    if (!arguments(nargs, 4, "setValuesInSimpleSlice(list, start, stop, values)") ||
        !index(args[1], start) || !index(args[2], stop))
        return nullptr;
    PyObject* values = args[3];
    return withList(args[0], [=](auto* list, auto& table) {
        return table.setValuesInSimpleSlice(list, start, stop, values);
    });
}

PyObject* setValuesInExtendedSlice(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t start, stop, step;
    // Start, stop and step are handed on without clamping: a stop of -1 arrives as -1.
    if (!arguments(nargs, 5, "setValuesInExtendedSlice(list, start, stop, step, values)") ||
        !index(args[1], start) || !index(args[2], stop) || !index(args[3], step))
        return nullptr;
    PyObject* values = args[4];
    return withList(args[0], [=](auto* list, auto& table) {
        return table.setValuesInExtendedSlice(list, start, stop, step, values);
    });
}

PyObject* sliceOfList(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arguments(nargs, 2, "sliceOfList(list, sliceObject)")) return nullptr;
    PyObject* slice = args[1];
    // The slot gets the slice object itself, so resolving its bounds against the length is left to
    // the slot.
    return withList(args[0], [=](auto* list, auto& table) { return table.getValuesInSlice(list, slice); });
}

}  // namespace kvtest::typed_lists
