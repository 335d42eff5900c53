// kalvor.data_structures.lists.polygon_index_list: PolygonIndexList, polygons as runs of vertex
// indices, and its iterator.
#include "kalvor/data_structures/lists/polygon_index_list/iteration.hpp"
#include "kalvor/data_structures/lists/polygon_index_list/sequence.hpp"

namespace kalvor::polygon_index_list {
namespace {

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
    t.setElementAtIndex_SameLength = setElementAtIndex_SameLength;
    t.setElementAtIndex_DifferentLength = setElementAtIndex_DifferentLength;
    t.removeElementAtIndex = removeElementAtIndex;
    t.copyWithNewOrder = copyWithNewOrder;
    t.extend_SameType = extend_SameType;
    t.isValueValid = isValueValid;
    t.tryCorrectIndex = tryCorrectIndex;
}

PyMethodDef methods[] = {
    {"append", pyAppend, METH_O, nullptr},
    {"extend", pyExtend, METH_O, nullptr},
    {"copy", pyCopy, METH_NOARGS, nullptr},
    {"index", pyIndex, METH_O, nullptr},
    {"count", pyCount, METH_O, nullptr},
    {"remove", pyRemove, METH_O, nullptr},
    {"copyWithNewOrder", kv::method(pyCopyWithNewOrder), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"reversed", pyReversed, METH_NOARGS, nullptr},
    {"repeated", kv::method(pyRepeated), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"getMinIndex", pyGetMinIndex, METH_NOARGS, nullptr},
    {"getMaxIndex", pyGetMaxIndex, METH_NOARGS, nullptr},
    {"fromValues", pyFromValues, METH_O | METH_CLASS, nullptr},
    {"join", kv::method(pyJoin), METH_FASTCALL | METH_KEYWORDS | METH_CLASS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PySequenceMethods sequence{};
PyMappingMethods mapping{};
PyNumberMethods number{};

void prepareList(PyTypeObject& type) {
    sequence.sq_length = length;
    sequence.sq_item = sequenceItem;
    sequence.sq_contains = contains;
    mapping.mp_length = length;
    mapping.mp_subscript = subscript;
    mapping.mp_ass_subscript = assignSubscript;
    number.nb_add = add;
    number.nb_multiply = multiply;
    type.tp_new = construct;
    type.tp_dealloc = release;
    type.tp_traverse = traverse;
    type.tp_repr = representation;
    type.tp_iter = iterate;
    type.tp_methods = methods;
    type.tp_getset = fields;
    type.tp_as_sequence = &sequence;
    type.tp_as_mapping = &mapping;
    type.tp_as_number = &number;
}

bool startUp(PyObject* module) {
    if (!names::make()) return false;
    kv::Sibling coreLists(core_lists::kModule);
    if (!uintegerList.bind(coreLists, "UIntegerList") || !ulongList.bind(coreLists, "ULongList")) return false;
    fillTable(table);
    prepareList(listType);
    prepareIterator(iteratorType);
    return kv::publishType(module, &listType, kClassName, &table) &&
           kv::publishClass(module, &iteratorType, kIteratorName);
}

}  // namespace
}  // namespace kalvor::polygon_index_list

KV_MODULE(polygon_index_list, kalvor::polygon_index_list)
