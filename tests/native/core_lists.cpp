// Native faces of the typed lists: slots that have no Python method, and native calls of
// overridable operations (with the override look-up on), as sibling modules make them.
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/data_structures/lists/core_lists/scans.hpp"
#include "kvtest.hpp"

#include <cstring>
#include <iterator>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace kvtest {
namespace {

using namespace kalvor::core_lists;

template <class E>
struct ClassEntry {
    const char* name;
    ListClass<E> list;
};

std::tuple<ClassEntry<float>, ClassEntry<double>, ClassEntry<std::int8_t>,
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

bool bind() {
    kv::Sibling coreLists(kalvor::core_lists::kModule);
    return std::apply([&](auto&... c) { return (c.list.bind(coreLists, c.name) && ...); }, classes);
}

template <class E, class F>
bool tryOne(ClassEntry<E>& entry, PyObject* value, F& f, PyObject*& result) {
    if (!entry.list.check(value)) return false;
    result = f(reinterpret_cast<ListObject<E>*>(value), *entry.list.table);
    return true;
}

// Runs `f(list, table)` with the list typed by its bound class (subclasses included).
template <class F>
PyObject* withList(PyObject* value, F&& f) {
    PyObject* result = nullptr;
    bool found = std::apply([&](auto&... entry) { return (tryOne(entry, value, f, result) || ...); },
                            classes);
    if (!found) return kv::raise(PyExc_TypeError, "not a typed list: %.200s", Py_TYPE(value)->tp_name);
    return result;
}

bool arguments(Py_ssize_t nargs, Py_ssize_t expected, const char* usage) {
    if (nargs == expected) return true;
    PyErr_Format(PyExc_TypeError, "usage: %s", usage);
    return false;
}

bool index(PyObject* value, Py_ssize_t& out) { return kv::toIndex(value, out); }

template <class List>
bool inRange(List* list, Py_ssize_t position) {
    if (position >= 0 && position < list->length) return true;
    PyErr_SetString(PyExc_IndexError, "position outside the list");
    return false;
}

PyObject* fields(PyObject*, PyObject* value) {
    return withList(value, [](auto* list, auto& table) {
        auto* raw = &list->base;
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
        if (start < 0 || count < 0 || start + count > list->length)
            return kv::raise(PyExc_IndexError, "source outside the list");
        return table.overwriteArray(list, list->data + start, count, at);
    });
}

PyObject* replaceWithZeros(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t n;
    if (!arguments(nargs, 2, "replaceWithZeros(list, n)") || !index(args[1], n)) return nullptr;
    return withList(args[0], [n](auto* list, auto& table) -> PyObject* {
        using E = std::remove_pointer_t<decltype(list->data)>;
        auto* fresh = static_cast<E*>(std::calloc(n > 0 ? n : 1, sizeof(E)));
        if (fresh == nullptr) return PyErr_NoMemory();
        PyObject* result = table.replaceArray(list, fresh, n, n);
        if (result == nullptr) std::free(fresh);
        return result;
    });
}

PyObject* nativeCopy(PyObject*, PyObject* value) {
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
        kv::Ref done = kv::Ref::steal(table.tryConversion(list, value, &element));
        if (!done) return nullptr;
        return table.toPyObject(list, &element);
    });
}

// Native calls of append and extend (override look-up on), and the slots without a Python method,
// each of the form (list, value).
template <class F>
PyObject* withListAndValue(PyObject* const* args, Py_ssize_t nargs, const char* usage, F&& f) {
    if (!arguments(nargs, 2, usage)) return nullptr;
    PyObject* value = args[1];
    return withList(args[0], [&](auto* list, auto& table) { return f(list, table, value); });
}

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

PyObject* listTableSlotNames(PyObject*, PyObject*) {
    constexpr auto& slotNames = ListTable<float>::kSlotNames;
    kv::Ref names = kv::Ref::steal(PyTuple_New(std::size(slotNames)));
    if (!names) return nullptr;
    for (std::size_t i = 0; i < std::size(slotNames); ++i) {
        PyObject* name = PyUnicode_FromString(slotNames[i]);
        if (name == nullptr) return nullptr;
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
    static ListTable<float> table;
    table = *std::get<0>(classes).list.table;
    using Slot = void (*)();
    std::memset(reinterpret_cast<char*>(&table) + position * sizeof(Slot), 0, sizeof(Slot));
    static PyTypeObject type = kv::makeType("_kvtest_empty_slot.Throwaway", sizeof(FloatList));
    static PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_kvtest_empty_slot", nullptr, -1, nullptr};
    return kv::startModule(&definition, [](PyObject* module) {
        return kv::publishType(module, &type, "Throwaway", &table);
    });
}

const PyMethodDef methods[] = {
    {"listTableSlotNames", kv::method<listTableSlotNames>(), METH_NOARGS, nullptr},
    {"importWithEmptySlot", kv::method<importWithEmptySlot>(), METH_O, nullptr},
    {"fields", kv::method<fields>(), METH_O, nullptr},
    {"grow", kv::method<grow>(), METH_FASTCALL, nullptr},
    {"shrinkToLength", kv::method<shrinkToLength>(), METH_O, nullptr},
    {"overwrite", kv::method<overwrite>(), METH_FASTCALL, nullptr},
    {"overwriteFromSelf", kv::method<overwriteFromSelf>(), METH_FASTCALL, nullptr},
    {"replaceWithZeros", kv::method<replaceWithZeros>(), METH_FASTCALL, nullptr},
    {"nativeCopy", kv::method<nativeCopy>(), METH_O, nullptr},
    {"nativeClear", kv::method<nativeClear>(), METH_O, nullptr},
    {"nativeGetMemoryView", kv::method<nativeGetMemoryView>(), METH_O, nullptr},
    {"convertInto", kv::method<convertInto>(), METH_FASTCALL, nullptr},
    {"elementAt", kv::method<elementAt>(), METH_FASTCALL, nullptr},
    {"roundTrip", kv::method<roundTrip>(), METH_FASTCALL, nullptr},
    {"nativeAppend", kv::method<nativeAppend>(), METH_FASTCALL, nullptr},
    {"nativeExtend", kv::method<nativeExtend>(), METH_FASTCALL, nullptr},
    {"extendList", kv::method<extendList>(), METH_FASTCALL, nullptr},
    {"extendTuple", kv::method<extendTuple>(), METH_FASTCALL, nullptr},
    {"nativeIndex", kv::method<nativeIndex>(), METH_FASTCALL, nullptr},
    {"nativeCount", kv::method<nativeCount>(), METH_FASTCALL, nullptr},
    {"nativeRemove", kv::method<nativeRemove>(), METH_FASTCALL, nullptr},
    {"searchIndex", kv::method<searchIndex>(), METH_FASTCALL, nullptr},
    {"equalsSameType", kv::method<equalsSameType>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"core_lists", methods, bind});

}  // namespace
}  // namespace kvtest

// Item access, slices, insertion, reversal and filling as native callers reach them.
namespace kvtest {
namespace {

PyObject* tryCorrectIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t i;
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
    return withList(args[0], [=](auto* list, auto& table) -> PyObject* {
        std::remove_pointer_t<decltype(list->data)> element{};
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
    return withList(args[0], [=](auto* list, auto& table) { return table.getValuesInSlice(list, slice); });
}

const PyMethodDef accessMethods[] = {
    {"tryCorrectIndex", kv::method<tryCorrectIndex>(), METH_FASTCALL, nullptr},
    {"getValueAtIndex", kv::method<getValueAtIndex>(), METH_FASTCALL, nullptr},
    {"setValueAtIndex", kv::method<setValueAtIndex>(), METH_FASTCALL, nullptr},
    {"removeValueAtIndex", kv::method<removeValueAtIndex>(), METH_FASTCALL, nullptr},
    {"nativeInsert", kv::method<nativeInsert>(), METH_FASTCALL, nullptr},
    {"nativeReversed", kv::method<nativeReversed>(), METH_O, nullptr},
    {"nativeFill", kv::method<nativeFill>(), METH_FASTCALL, nullptr},
    {"setValuesInSimpleSlice", kv::method<setValuesInSimpleSlice>(), METH_FASTCALL, nullptr},
    {"setValuesInExtendedSlice", kv::method<setValuesInExtendedSlice>(), METH_FASTCALL, nullptr},
    {"sliceOfList", kv::method<sliceOfList>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The classes are bound by the section above.
Register accessSection({"core_lists_access", accessMethods, [] { return true; }});

// The scans as compiled for instruction set I, each result as bytes: an element in its own bits, a
// position as a Py_ssize_t. `other` is the value's one-element list, or the list compared with.
template <kv::VectorIsa I, class E>
kv::Ref scanOnce(const std::string_view operation, bool byTruth, const ListObject<E>* list,
                 const ListObject<E>* other) {
    auto bytesOf = [](const auto& value) {
        return kv::Ref::steal(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(&value), sizeof value));
    };
    auto withTruth = [&](auto scan) { return byTruth ? scan(std::true_type{}) : scan(std::false_type{}); };
    const E* data = list->data;
    const Py_ssize_t n = list->length;
    if (operation == "index" || operation == "count" || operation == "equal") {
        if (other->length < (operation == "equal" ? n : 1)) {
            PyErr_SetString(PyExc_ValueError, "the other list is too short");
            return kv::Ref();
        }
        return withTruth([&](auto truth) {
            if (operation == "index") return bytesOf(scans::indexOf<I, truth()>(data, n, other->data[0]));
            if (operation == "count") return bytesOf(scans::countOf<I, truth()>(data, n, other->data[0]));
            return bytesOf(scans::firstDifference<I, truth()>(data, other->data, n));
        });
    }
    if (n == 0) {
        PyErr_SetString(PyExc_ValueError, "an empty list");
        return kv::Ref();
    }
    if (operation == "min") return bytesOf(scans::minimum<I>(data, n));
    if (operation == "max") return bytesOf(scans::maximum<I>(data, n));
    if constexpr (std::is_integral_v<E>)
        if (operation == "sum") return bytesOf(scans::sum<I>(data, n));
    PyErr_SetString(PyExc_ValueError, "no such scan");
    return kv::Ref();
}

// scansAtEachLevel(operation, list, other): the results of one scan in every instruction set this
// processor runs, baseline first, for comparing them with each other and with the list's methods.
PyObject* scansAtEachLevel(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arguments(nargs, 3, "scansAtEachLevel(operation, list, other)")) return nullptr;
    const char* operation = PyUnicode_AsUTF8(args[0]);
    if (operation == nullptr) return nullptr;
    if (Py_TYPE(args[1]) != Py_TYPE(args[2]))
        return kv::raise(PyExc_TypeError, "both lists must be of one class");
    const bool byTruth = std::get<12>(classes).list.check(args[1]);  // BooleanList
    PyObject* other = args[2];
    return withList(args[1], [&](auto* list, auto&) -> PyObject* {
        using E = std::remove_cvref_t<decltype(*list->data)>;
        if constexpr (!std::is_arithmetic_v<E>) {
            return kv::raise(PyExc_TypeError, "scans are of scalar lists");
        } else {
            auto* second = reinterpret_cast<ListObject<E>*>(other);
            kv::Ref results[] = {
                scanOnce<kv::VectorIsa::baseline>(operation, byTruth, list, second),
                kv::processorIsa() >= kv::VectorIsa::avx2
                    ? scanOnce<kv::VectorIsa::avx2>(operation, byTruth, list, second) : kv::Ref(),
                kv::processorIsa() >= kv::VectorIsa::avx512
                    ? scanOnce<kv::VectorIsa::avx512>(operation, byTruth, list, second) : kv::Ref(),
            };
            if (PyErr_Occurred()) return nullptr;
            kv::Ref tuple = kv::Ref::steal(PyList_New(0));
            if (!tuple) return nullptr;
            for (auto& result : results)
                if (result && PyList_Append(tuple.get(), result.get()) < 0) return nullptr;
            return PyList_AsTuple(tuple.get());
        }
    });
}

const PyMethodDef scanMethods[] = {
    {"scansAtEachLevel", kv::method<scansAtEachLevel>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register scanSection({"core_lists_scans", scanMethods, [] { return true; }});

}  // namespace
}  // namespace kvtest
