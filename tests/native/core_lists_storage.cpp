// Native faces of a typed list's storage: its fields, growth and shrinking, overwriting, the
// copy, clear and memory view slots as sibling modules call them, and element conversion.
#include "core_lists.hpp"

#include <cstring>
#include <iterator>
#include <type_traits>

namespace kvtest::typed_lists {

// Works on a list's raw storage through its table, so that buffer address, length and capacity can
// be observed before and after an operation. withList supplies the typed pointer; some faces
// resize or overwrite the buffer, others move a single element between a Python object and element
// memory. replaceWithZeros also passes ownership of a buffer, which makes its failure path matter.
// The last two faces concern the table itself: one lists its slot names, the other starts a module
// with one slot blanked.
PyObject* fields(PyObject*, PyObject* value) {
    return withList(value, [](auto* list, auto& table) {
        // These getters take the list's base part, which is independent of the element type.
        auto* raw = &list->base;
        // `N` hands over the new integer's reference, where `O` would add one and leak it. The
        // address is given as an integer so a caller can tell whether the buffer moved.
        return Py_BuildValue("(innN)", table.getElementSize(raw), table.getLength(raw),
                             table.getCapacity(raw), PyLong_FromVoidPtr(table.getPointer(raw)));
    });
}

PyObject* grow(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t n;
    if (!arguments(nargs, 2, "grow(list, minCapacity)") || !index(args[1], n)) return nullptr;
    return withList(args[0], [n](auto* list, auto& table) { return table.grow(list, n); });
}

PyObject* shrinkToLength(PyObject*, PyObject* value) {
    return withList(value, [](auto* list, auto& table) {
        table.shrinkToLength(list);
        // A face must return a new reference, so None is made here after the slot has run.
        return kv::newNone();
    });
}

PyObject* overwrite(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t at;
    if (!arguments(nargs, 3, "overwrite(list, other, index)") || !index(args[2], at)) return nullptr;
    PyObject* other = args[1];
    return withList(args[0], [other, at](auto* list, auto& table) {
        return table.overwrite(list, reinterpret_cast<std::remove_pointer_t<decltype(list)>*>(other), at);
    });
}

// Copies `count` of the list's own elements from `start` to `index`, growing if needed.
PyObject* overwriteFromSelf(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t start, count, at;
    if (!arguments(nargs, 4, "overwriteFromSelf(list, start, count, index)") || !index(args[1], start) ||
        !index(args[2], count) || !index(args[3], at))
        return nullptr;
    return withList(args[0], [=](auto* list, auto& table) -> PyObject* {
        // With length 5, start 2 and count 3 pass because they end exactly at 5, while count 4 is
        // refused. Only the source is checked; the target index goes to the slot as given.
        if (start < 0 || count < 0 || start + count > list->length)
            return kv::raise(PyExc_IndexError, "source outside the list");
        // The source lies inside the very buffer that growth may move. With length 5, copying
        // elements 0 to 4 to index 3 needs room for 8, and source and target overlap.
        return table.overwriteArray(list, list->data + start, count, at);
    });
}

PyObject* replaceWithZeros(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t n;
    if (!arguments(nargs, 2, "replaceWithZeros(list, n)") || !index(args[1], n)) return nullptr;
    return withList(args[0], [n](auto* list, auto& table) -> PyObject* {
        using E = std::remove_pointer_t<decltype(list->data)>;
        // calloc may return null for a size of zero, which would look like exhausted memory, so at
        // least one element is requested.
        auto* fresh = static_cast<E*>(std::calloc(n > 0 ? n : 1, sizeof(E)));
        if (fresh == nullptr) return PyErr_NoMemory();
        PyObject* result = table.replaceArray(list, fresh, n, n);
        // Ownership passes to the list only on success; after a failure the buffer still belongs
        // here and must be freed.
        if (result == nullptr) std::free(fresh);
        return result;
    });
}

PyObject* nativeCopy(PyObject*, PyObject* value) {
    // `false` keeps override look-up on, as in the clear and memory view calls below.
    return withList(value, [](auto* list, auto& table) { return table.copy(list, false); });
}

PyObject* nativeClear(PyObject*, PyObject* value) {
    return withList(value, [](auto* list, auto& table) { return table.clear(list, false); });
}

PyObject* nativeGetMemoryView(PyObject*, PyObject* value) {
    return withList(value, [](auto* list, auto& table) { return table.getMemoryView(list, false); });
}

// Converts `value` into element `position` through the list's own slot.
PyObject* convertInto(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t position;
    if (!arguments(nargs, 3, "convertInto(list, index, value)") || !index(args[1], position))
        return nullptr;
    PyObject* value = args[2];
    return withList(args[0], [=](auto* list, auto& table) -> PyObject* {
        // The slot receives a bare element address with no length, so the range must be settled
        // first.
        if (!inRange(list, position)) return nullptr;
        return table.tryConversion(list, value, list->data + position);
    });
}

PyObject* elementAt(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t position;
    if (!arguments(nargs, 2, "elementAt(list, index)") || !index(args[1], position)) return nullptr;
    return withList(args[0], [=](auto* list, auto& table) -> PyObject* {
        if (!inRange(list, position)) return nullptr;
        return table.toPyObject(list, list->data + position);
    });
}

// A value through tryConversion into a temporary, then back through toPyObject.
PyObject* roundTrip(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arguments(nargs, 2, "roundTrip(list, value)")) return nullptr;
    PyObject* value = args[1];
    return withList(args[0], [=](auto* list, auto& table) -> PyObject* {
        std::remove_pointer_t<decltype(list->data)> element{};
        // The list lends its conversion slots; the temporary takes the element, so nothing is
        // written to the list's buffer here.
        kv::Ref done = kv::Ref::steal(table.tryConversion(list, value, &element));
        if (!done) return nullptr;
        return table.toPyObject(list, &element);
    });
}

PyObject* listTableSlotNames(PyObject*, PyObject*) {
    constexpr auto& slotNames = ListTable<float>::kSlotNames;
    kv::Ref names = kv::Ref::steal(PyTuple_New(std::size(slotNames)));
    if (!names) return nullptr;
    for (std::size_t i = 0; i < std::size(slotNames); ++i) {
        PyObject* name = PyUnicode_FromString(slotNames[i]);
        if (name == nullptr) return nullptr;
        // PyTuple_SET_ITEM takes over the reference to `name`. If a later name fails, `names`
        // releases the partly filled tuple along with those already stored.
        PyTuple_SET_ITEM(names.get(), i, name);
    }
    return names.release();
}

// The start-up of a throwaway module publishes a throwaway class with FloatList's table, slot
// `position` left empty: the import must fail naming the slot and leave no module behind.
PyObject* importWithEmptySlot(PyObject*, PyObject* argument) {
    Py_ssize_t position;
    if (!index(argument, position)) return nullptr;
    constexpr auto count = static_cast<Py_ssize_t>(std::size(ListTable<float>::kSlotNames));
    if (position < 0 || position >= count) return kv::raise(PyExc_IndexError, "no slot %zd", position);
    // Static, because the published class goes on pointing at the table after this call, and so
    // that the captureless lambda below can name it.
    static ListTable<float> table;
    // Copied afresh on each call, which restores the slot an earlier call emptied.
    table = *std::get<0>(classes).list.table;
    using Slot = void (*)();
    // Treats the table as a plain row of function pointers in the order of kSlotNames: with 8-byte
    // pointers, position 3 clears bytes 24 to 31. A member of another size in the table would
    // break this.
    std::memset(reinterpret_cast<char*>(&table) + position * sizeof(Slot), 0, sizeof(Slot));
    static PyTypeObject type = kv::makeType("_kvtest_empty_slot.Throwaway", sizeof(FloatList));
    static PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_kvtest_empty_slot", nullptr, -1, nullptr};
    return kv::startModule(&definition, [](PyObject* module) {
        return kv::publishType(module, &type, "Throwaway", &table);
    });
}

}  // namespace kvtest::typed_lists
