// kalvor.data_structures.lists.polygon_index_list: PolygonIndexList, polygons as runs of vertex
// indices, and its iterator. The class is assembled here: its method-table slots in slot order, its
// interpreter slots and its Python methods, each naming the function it takes from the headers of
// polygon_index_list/.
#include "kalvor/data_structures/lists/polygon_index_list/elements.hpp"
#include "kalvor/data_structures/lists/polygon_index_list/reordering.hpp"
#include "kalvor/data_structures/lists/polygon_index_list/sequence.hpp"
#include "kalvor/data_structures/lists/polygon_index_list/state.hpp"
#include "kalvor/data_structures/lists/polygon_index_list/storage.hpp"

namespace kalvor::polygon_index_list {
namespace {

// Wires the polygon list class together when its module starts. startUp makes the interned names
// and binds the integer list classes first, then fills the method table and the type slots, and
// publishes both types last. The one table serves native callers in other modules and this class's
// own operations: extend, for example, reaches append and extend_SameType through it. A slot left
// unset here would be a null call for either.
void fillTable(PolygonIndexListTable& t) {
    t.getLength = getLength;
    t.append = append;
    t.extend = extend;
    t.copy = copy;
    t.index = index;
    t.count = count;
    t.remove = remove;
    t.getElementAtIndex = getElementAtIndex;
    t.getValuesInSlice = getValuesInSlice;
    t.setElementAtIndex = setElementAtIndex;
    // setElementAtIndex picks between this slot and the next by comparing len(value) with the
    // polygon's current length. Putting 4 indices in place of 3 takes the next one, which moves
    // the tail of the indices up by one and adds 1 to each later start.
    t.setElementAtIndex_SameLength = setElementAtIndex_SameLength;
    t.setElementAtIndex_DifferentLength = setElementAtIndex_DifferentLength;
    t.removeElementAtIndex = removeElementAtIndex;
    t.copyWithNewOrder = copyWithNewOrder;
    t.extend_SameType = extend_SameType;
    t.isValueValid = isValueValid;
    t.tryCorrectIndex = tryCorrectIndex;
}

// The kv::method wrappers for append, extend, index, count and remove are also what those
// functions pass to overridden, so an entry here and its function must name the same wrapper.
// METH_CLASS entries receive the class in place of an instance.
PyMethodDef methods[] = {
    {"append", kv::method<pyAppend>(), METH_O, nullptr},
    {"extend", kv::method<pyExtend>(), METH_O, nullptr},
    {"copy", kv::method<pyCopy>(), METH_NOARGS, nullptr},
    {"index", kv::method<pyIndex>(), METH_O, nullptr},
    {"count", kv::method<pyCount>(), METH_O, nullptr},
    {"remove", kv::method<pyRemove>(), METH_O, nullptr},
    {"copyWithNewOrder", kv::method<pyCopyWithNewOrder>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<copyWithNewOrderSignature>},
    {"reversed", kv::method<pyReversed>(), METH_NOARGS, nullptr},
    {"repeated", kv::method<pyRepeated>(), METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<repeatedSignature>},
    {"getMinIndex", kv::method<pyGetMinIndex>(), METH_NOARGS, nullptr},
    {"getMaxIndex", kv::method<pyGetMaxIndex>(), METH_NOARGS, nullptr},
    {"fromValues", kv::method<pyFromValues>(), METH_O | METH_CLASS, nullptr},
    {"join", kv::method<pyJoin>(), METH_FASTCALL | METH_KEYWORDS | METH_CLASS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The type object keeps pointers to these three structs, so they need static storage; slots not
// assigned below stay null.
PySequenceMethods sequence{};
PyMappingMethods mapping{};
PyNumberMethods number{};

void prepareList(PyTypeObject& type) {
    sequence.sq_length = kv::slot<length>();
    // PySequence_GetItem adds the length to a negative index before calling this slot, so -1 on a
    // list of 4 arrives as 3; mp_subscript gets the key untouched.
    sequence.sq_item = kv::slot<sequenceItem>();
    sequence.sq_contains = kv::slot<contains>();
    mapping.mp_length = kv::slot<length>();
    mapping.mp_subscript = kv::slot<subscript>();
    // Also handles del, for which the interpreter passes a null value.
    mapping.mp_ass_subscript = kv::slot<assignSubscript>();
    number.nb_add = kv::slot<add>();
    // Number slots get their operands in source order, so 2 * list arrives with the list second.
    number.nb_multiply = kv::slot<multiply>();
    type.tp_new = kv::slot<construct>();
    type.tp_doc = kv::classDoc<constructorSignature>;
    type.tp_dealloc = kv::slot<release>();
    type.tp_traverse = kv::slot<traverse>();
    type.tp_repr = kv::slot<representation>();
    type.tp_iter = kv::slot<iterate>();
    type.tp_methods = methods;
    type.tp_getset = fields;
    type.tp_as_sequence = &sequence;
    type.tp_as_mapping = &mapping;
    type.tp_as_number = &number;
}

bool startUp(PyObject* module) {
    // Needed before any operation runs: validation compares items with names::zero, and override
    // lookups use the method names.
    if (!names::make()) return false;
    kv::Sibling coreLists(core_lists::kModule);
    if (!uintegerList.bind(coreLists, "UIntegerList") || !ulongList.bind(coreLists, "ULongList"))
        return false;
    fillTable(table);
    prepareList(listType);
    prepareIterator(iteratorType);
    // Publishing comes last, so whoever binds the class finds a filled table; if the list type
    // fails, the iterator type is not published.
    return kv::publishType(module, &listType, kClassName, &table) &&
           kv::publishClass(module, &iteratorType, kIteratorName);
}

}  // namespace
}  // namespace kalvor::polygon_index_list

KV_MODULE(polygon_index_list, kalvor::polygon_index_list)
