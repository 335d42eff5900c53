// Every list class assembled in one place: its method-table slots in slot order, its interpreter
// slots, its Python methods and class methods, each naming the function it takes; the methods of the
// per-class extras; the iterator classes and the memory view class.
#pragma once
#include "kalvor/data_structures/lists/core_lists/access.hpp"
#include "kalvor/data_structures/lists/core_lists/class_methods.hpp"
#include "kalvor/data_structures/lists/core_lists/extras.hpp"
#include "kalvor/data_structures/lists/core_lists/growth.hpp"
#include "kalvor/data_structures/lists/core_lists/search.hpp"
#include "kalvor/data_structures/lists/core_lists/storage.hpp"
#include "kalvor/data_structures/lists/core_lists/views.hpp"

#include <array>

namespace kalvor::core_lists {

using Methods0 = std::array<PyMethodDef, 0>;

// A method list as the interpreter takes it: `a`, then `b`, then the closing entry.
template <std::size_t A, std::size_t B>
std::array<PyMethodDef, A + B + 1> methodList(const std::array<PyMethodDef, A>& a,
                                              const std::array<PyMethodDef, B>& b) {
    // Value-initialised, so each entry starts as nulls. The size is fixed at compile time: a
    // number list has 13 shared methods and 7 extras, so 13 + 7 + 1 = 21 entries, with `b`
    // starting at index 13 and the closing entry at index 20.
    std::array<PyMethodDef, A + B + 1> all{};
    for (std::size_t i = 0; i < A; ++i) all[i] = a[i];
    for (std::size_t i = 0; i < B; ++i) all[A + i] = b[i];
    // Readers of the array get no length and stop at the null name, as the loop in
    // installClassMethods does. Without this entry they would run past the end.
    all[A + B] = {nullptr, nullptr, 0, nullptr};
    return all;
}

// The Python methods and class methods of each collection of extras. Functions, not variables:
// the lists below are made from them while the module loads, in no fixed order.
template <class Extras>
struct ExtraMethods;

// Empty arrays let methodList run unchanged for classes without extras: its second loop makes no
// pass and the closing entry follows the shared methods directly.
template <class C>
struct ExtraMethods<NoExtras<C>> {
    static Methods0 methods() { return {}; }
    static Methods0 classMethods() { return {}; }
};

// Serves the floating and the integer classes alike. `kv::method` takes each function as a
// template argument, so every list class gets its own entry points for its element type.
template <class C>
struct ExtraMethods<NumberAggregates<C>> {
    using A = NumberAggregates<C>;
    static auto methods() {
        return std::to_array<PyMethodDef>({
            {"getMinValue", kv::method<A::pyGetMinValue>(), METH_NOARGS, nullptr},
            {"getMaxValue", kv::method<A::pyGetMaxValue>(), METH_NOARGS, nullptr},
            {"getSumOfElements", kv::method<A::pyGetSumOfElements>(), METH_NOARGS, nullptr},
            {"getProductOfElements", kv::method<A::pyGetProductOfElements>(), METH_NOARGS, nullptr},
            {"getAverageOfElements", kv::method<A::pyGetAverageOfElements>(), METH_NOARGS, nullptr},
            {"containsValueLowerThan", kv::method<A::pyContainsValueLowerThan>(), METH_O, nullptr},
            {"containsValueGreaterThan", kv::method<A::pyContainsValueGreaterThan>(), METH_O, nullptr},
        });
    }
    static Methods0 classMethods() { return {}; }
};

// The flags must match the signature of the function named beside them, because the interpreter
// picks its calling convention from them alone. METH_NOARGS suits these four, which take nothing
// but the list.
template <class C>
struct ExtraMethods<BooleanAggregates<C>> {
    using A = BooleanAggregates<C>;
    static auto methods() {
        return std::to_array<PyMethodDef>({
            {"allTrue", kv::method<A::pyAllTrue>(), METH_NOARGS, nullptr},
            {"allFalse", kv::method<A::pyAllFalse>(), METH_NOARGS, nullptr},
            {"countFalse", kv::method<A::pyCountFalse>(), METH_NOARGS, nullptr},
            {"countTrue", kv::method<A::pyCountTrue>(), METH_NOARGS, nullptr},
        });
    }
    static Methods0 classMethods() { return {}; }
};

template <class C>
struct ExtraMethods<Vector3DMethods<C>> {
    using V = Vector3DMethods<C>;
    // `transform` takes a counted argument array plus keyword names, hence METH_FASTCALL |
    // METH_KEYWORDS, and carries its signature as its doc. The other two take no arguments.
    static auto methods() {
        return std::to_array<PyMethodDef>({
            {"transform", kv::method<V::pyTransform>(), METH_FASTCALL | METH_KEYWORDS,
             kv::methodDoc<V::transformSignature>},
            {"getSumOfElements", kv::method<V::pyGetSumOfElements>(), METH_NOARGS, nullptr},
            {"getAverageOfElements", kv::method<V::pyGetAverageOfElements>(), METH_NOARGS, nullptr},
        });
    }
    // The one collection that adds a class method. It lands behind the three shared ones, so this
    // class's array has 3 + 1 + 1 = 5 entries and installClassMethods installs four.
    static auto classMethods() {
        return std::to_array<PyMethodDef>({
            {"fromFloatList", kv::method<V::pyFromFloatList>(), METH_O, nullptr},
        });
    }
};

template <class C>
struct ExtraMethods<Matrix4x4Methods<C>> {
    using M = Matrix4x4Methods<C>;
    static auto methods() {
        return std::to_array<PyMethodDef>({
            {"toEulers", kv::method<M::pyToEulers>(), METH_FASTCALL | METH_KEYWORDS,
             kv::methodDoc<M::toEulersSignature>},
            {"toQuaternions", kv::method<M::pyToQuaternions>(), METH_FASTCALL | METH_KEYWORDS,
             kv::methodDoc<M::toQuaternionsSignature>},
        });
    }
    static Methods0 classMethods() { return {}; }
};

template <class C>
struct ExtraMethods<EdgeIndicesMethods<C>> {
    using M = EdgeIndicesMethods<C>;
    static auto methods() {
        return std::to_array<PyMethodDef>({
            {"getMinIndex", kv::method<M::pyGetMinIndex>(), METH_NOARGS, nullptr},
            {"getMaxIndex", kv::method<M::pyGetMaxIndex>(), METH_NOARGS, nullptr},
        });
    }
    static Methods0 classMethods() { return {}; }
};

// Turns one class description into live objects by filling the State<C> statics. The order
// matters: publish makes the class ready, and only then can installClassMethods write into its
// dictionary. makeConstants supplies the converter name that fromValues looks up, so it has to run
// before that method is called.
template <class C>
struct Assembly {
    using Extras = ExtraMethods<typename C::template Extras<C>>;

    // The method table, slot by slot in slot order.
    static void fillTable(TableOf<C>& t) {
        // The table is zeroed until this runs, and native code calls through it without checking a
        // slot: fromValues, for example, goes straight to `table.extend`. A slot added to
        // ListTable therefore needs a line here, or its first call jumps to null.
        t.getPointer = Storage<C>::getPointer;
        t.getElementSize = Storage<C>::getElementSize;
        t.getLength = Storage<C>::getLength;
        t.getCapacity = Storage<C>::getCapacity;
        t.grow = Storage<C>::grow;
        t.shrinkToLength = Storage<C>::shrinkToLength;
        t.replaceArray = Storage<C>::replaceArray;
        t.copy = Storage<C>::copy;
        t.clear = Storage<C>::clear;
        t.fill = WholeList<C>::fill;
        t.append = Growth<C>::append;
        t.extend = Growth<C>::extend;
        // `template` is required because extendSequence is a member template of a type that
        // depends on C. The flag picks list or tuple access at compile time, so one body fills
        // both slots.
        t.extendList = Growth<C>::template extendSequence<true>;
        t.extendTuple = Growth<C>::template extendSequence<false>;
        t.remove = Search<C>::remove;
        t.index = Search<C>::index;
        t.searchIndex = Search<C>::searchIndex;
        t.count = Search<C>::count;
        t.insert = ItemAccess<C>::insert;
        t.getMemoryView = MemoryViews<C>::getMemoryView;
        t.getValuesInSlice = Slices<C>::getValuesInSlice;
        t.setValuesInSlice = Slices<C>::setValuesInSlice;
        t.removeValuesInSlice = Slices<C>::removeValuesInSlice;
        t.setValuesInSimpleSlice = Slices<C>::setValuesInSimpleSlice;
        t.setValuesInExtendedSlice = Slices<C>::setValuesInExtendedSlice;
        t.getValueAtIndex = ItemAccess<C>::getValueAtIndex;
        t.setValueAtIndex = ItemAccess<C>::setValueAtIndex;
        t.removeValueAtIndex = ItemAccess<C>::removeValueAtIndex;
        t.reversed = WholeList<C>::reversed;
        t.overwrite = Storage<C>::overwrite;
        t.overwriteArray = Storage<C>::overwriteArray;
        t.tryConversion = Storage<C>::tryConversion;
        t.toPyObject = Storage<C>::toPyObject;
        t.equals_SameType = Comparison<C>::equals_SameType;
        t.tryCorrectIndex = ItemAccess<C>::tryCorrectIndex;
    }

    // The type object keeps a pointer into this array rather than a copy, so it must live as long
    // as the class. `auto` is needed because the length varies with the extras: 14 entries with
    // none, 18 for the boolean list.
    static inline auto methods = methodList(
        std::to_array<PyMethodDef>({
            {"copy", kv::method<Storage<C>::pyCopy>(), METH_NOARGS, nullptr},
            {"clear", kv::method<Storage<C>::pyClear>(), METH_NOARGS, nullptr},
            {"status", kv::method<Storage<C>::pyStatus>(), METH_NOARGS, nullptr},
            {"getMemoryView", kv::method<MemoryViews<C>::pyGetMemoryView>(), METH_NOARGS, nullptr},
            {"append", kv::method<Growth<C>::pyAppend>(), METH_O, nullptr},
            {"extend", kv::method<Growth<C>::pyExtend>(), METH_O, nullptr},
            {"insert", kv::method<ItemAccess<C>::pyInsert>(), METH_FASTCALL | METH_KEYWORDS,
             kv::methodDoc<ItemAccess<C>::insertSignature>},
            {"repeated", kv::method<WholeList<C>::pyRepeated>(), METH_FASTCALL | METH_KEYWORDS,
             kv::methodDoc<WholeList<C>::repeatedSignature>},
            {"reversed", kv::method<WholeList<C>::pyReversed>(), METH_NOARGS, nullptr},
            {"fill", kv::method<WholeList<C>::pyFill>(), METH_O, nullptr},
            {"index", kv::method<Search<C>::pyIndex>(), METH_O, nullptr},
            {"count", kv::method<Search<C>::pyCount>(), METH_O, nullptr},
            {"remove", kv::method<Search<C>::pyRemove>(), METH_O, nullptr},
        }),
        Extras::methods());

    // Installed once every class exists.
    static inline auto classMethods = methodList(
        std::to_array<PyMethodDef>({
            {"join", kv::method<ClassMethods<C>::pyJoin>(), METH_FASTCALL | METH_KEYWORDS, nullptr},
            {"fromValues", kv::method<ClassMethods<C>::pyFromValues>(), METH_O, nullptr},
            {"fromListOrTuple", kv::method<ClassMethods<C>::pyFromListOrTuple>(), METH_O, nullptr},
        }),
        Extras::classMethods());

    // The interpreter slots, in the order of the type object.
    static void fillType(PyTypeObject& type) {
        // The three sub-tables live in State<C> because the type stores only their addresses;
        // locals would dangle once this function returned.
        PyNumberMethods& number = State<C>::number;
        number.nb_add = kv::slot<Growth<C>::add>();
        number.nb_multiply = kv::slot<WholeList<C>::multiply>();
        // Without this slot Python would carry out `a += b` through nb_add and bind `a` to the
        // result, leaving other references to the list without the new values.
        number.nb_inplace_add = kv::slot<Growth<C>::addInPlace>();
        PySequenceMethods& sequence = State<C>::sequence;
        sequence.sq_length = kv::slot<Storage<C>::length>();
        // Reached through the sequence protocol, for example PySequence_GetItem, which adds the
        // length to a negative index first: with 5 elements, -1 arrives as 4. The expression
        // `values[i]` prefers mp_subscript below, which gets the key object untouched.
        sequence.sq_item = kv::slot<ItemAccess<C>::sequenceItem>();
        sequence.sq_contains = kv::slot<Search<C>::contains>();
        PyMappingMethods& mapping = State<C>::mapping;
        mapping.mp_length = kv::slot<Storage<C>::length>();
        mapping.mp_subscript = kv::slot<ItemAccess<C>::subscript>();
        // Serves deletion as well as assignment: for `del values[key]` the interpreter calls it
        // with a null value.
        mapping.mp_ass_subscript = kv::slot<ItemAccess<C>::assignSubscript>();

        type.tp_dealloc = kv::slot<Storage<C>::release>();
        type.tp_repr = kv::slot<TextForm<C>::representation>();
        type.tp_as_number = &number;
        type.tp_as_sequence = &sequence;
        type.tp_as_mapping = &mapping;
        // A list's contents can change and equality is defined by compare, so a hash could go
        // stale inside a dict or set. hash() raises TypeError instead.
        type.tp_hash = PyObject_HashNotImplemented;
        type.tp_richcompare = kv::slot<Comparison<C>::compare>();
        type.tp_iter = kv::slot<Iteration<C>::iterate>();
        type.tp_methods = methods.data();
        // Read at this moment, so rawListType must be bound before publish runs. A null base would
        // not fail here: PyType_Ready would quietly fall back to `object`.
        type.tp_base = rawListType;
        type.tp_new = kv::slot<Storage<C>::construct>();
        type.tp_doc = kv::classDoc<Storage<C>::signature>;
    }

    static void fillIteratorType(PyTypeObject& type) {
        // State<C>::iteratorType starts zeroed, unlike the list type, so the whole struct is
        // assigned first; doing this after the slots would wipe them. Py_TPFLAGS_HAVE_GC obliges
        // the class to supply the traverse function set below.
        type = kv::makeType(C::iteratorQualifiedName, sizeof(ListIteratorObject),
                            Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
        type.tp_dealloc = kv::slot<Iteration<C>::release>();
        type.tp_traverse = kv::slot<Iteration<C>::traverse>();
        type.tp_clear = kv::slot<Iteration<C>::clear>();
        // An iterator returns itself from iter(), which lets a half-used one continue in a `for`
        // loop.
        type.tp_iter = PyObject_SelfIter;
        type.tp_iternext = kv::slot<Iteration<C>::next>();
        type.tp_new = kv::slot<Iteration<C>::construct>();
        type.tp_doc = kv::classDoc<Iteration<C>::signature>;
    }

    // Table filled, class made ready and published with its table.
    static bool publish(PyObject* module) {
        // Both fills come before publishType, since publishing hands out the type and the table's
        // address together and others may use them from then on.
        fillTable(State<C>::table);
        fillType(State<C>::type);
        return kv::publishType(module, &State<C>::type, C::name, &State<C>::table);
    }

    static bool publishIterator(PyObject* module) {
        PyTypeObject& type = State<C>::iteratorType;
        fillIteratorType(type);
        // The class is added to the module only once it is ready. PyModule_AddObjectRef takes its
        // own reference, so the static type's count stays balanced.
        return PyType_Ready(&type) == 0 &&
               PyModule_AddObjectRef(module, C::iteratorName.text, kv::asObject(&type)) == 0;
    }

    static bool installClassMethods() {
        // Needs tp_dict, which PyType_Ready creates. The descriptors keep pointers to these
        // definitions, so the array has to stay in place. On a failure the methods already
        // installed remain and the error is left set for the caller.
        for (PyMethodDef* m = classMethods.data(); m->ml_name != nullptr; ++m)
            if (!installClassMethod(&State<C>::type, m)) return false;
        return true;
    }

    // The name is "to" joined with the class name, such as "toFloatList" for FloatList.
    static bool makeConstants() { return kv::makeConstants({&State<C>::converterName}); }
};

namespace view {

inline PySequenceMethods sequence{};
inline PyBufferProcs buffer{};

// Each entry has a getter and a null setter, so assigning to one of these attributes from Python
// raises AttributeError.
inline PyGetSetDef attributes[] = {
    {"format", kv::slot<pyFormat>(), nullptr, nullptr, nullptr},
    {"itemsize", kv::slot<pyItemSize>(), nullptr, nullptr, nullptr},
    {"ndim", kv::slot<pyNdim>(), nullptr, nullptr, nullptr},
    {"shape", kv::slot<pyShape>(), nullptr, nullptr, nullptr},
    {"nbytes", kv::slot<pyNbytes>(), nullptr, nullptr, nullptr},
    {"readonly", kv::slot<pyReadonly>(), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

inline PyMethodDef methods[] = {
    {"tolist", kv::method<pyToList>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Has to succeed before the first view is created. The slots are filled ahead of PyType_Ready
// because it derives the Python-visible methods, such as `__len__` from sq_length, from what it
// finds set at that time.
inline bool ready() {
    sequence.sq_length = kv::slot<length>();
    sequence.sq_item = kv::slot<item>();
    sequence.sq_ass_item = kv::slot<assignItem>();
    buffer.bf_getbuffer = kv::slot<getBuffer>();
    buffer.bf_releasebuffer = kv::slot<releaseBuffer>();
    ListViewType.tp_dealloc = kv::slot<release>();
    ListViewType.tp_repr = kv::slot<representation>();
    ListViewType.tp_as_sequence = &sequence;
    ListViewType.tp_as_buffer = &buffer;
    ListViewType.tp_traverse = kv::slot<traverse>();
    ListViewType.tp_methods = methods;
    ListViewType.tp_getset = attributes;
    return PyType_Ready(&ListViewType) == 0;
}

}  // namespace view

// The structs' field names of the intermediate form.
inline bool makeFieldKeys() {
    // Stops at the first failure, leaving the later structs without keys, so a false result must
    // end the start-up.
    return Intermediate<Vector3>::makeKeys() && Intermediate<Euler3>::makeKeys() &&
           Intermediate<Matrix4>::makeKeys() && Intermediate<Quaternion>::makeKeys() &&
           Intermediate<EdgeIndices>::makeKeys();
}

}  // namespace kalvor::core_lists
