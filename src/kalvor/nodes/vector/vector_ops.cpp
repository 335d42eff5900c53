// kalvor.nodes.vector.vector_ops: the table of eleven vector operations, applied natively to vector
// lists, and the vector operations node that selects one of them.
#include "kalvor/nodes/vector/vector_ops/node.hpp"
#include "kalvor/nodes/operation_texts.hpp"

namespace kalvor::vector_ops {
namespace {

// Runs first in the start-up: makeSearchTags and the node's methods read these strings with get().
// A constant added to names has to be listed here too.
bool makeNames() {
    return kv::makeConstants({&names::operation, &names::inputs, &names::outputs, &names::dataType,
                              &names::type, &names::label, &names::expression,
                              &names::lower, &names::input, &names::output, &names::newSocketEffect,
                              &names::separator, &names::floatList, &names::vectorList});
}

// The type's slots are filled in at run time, so all the assignments stand before publishType
// hands the type to Python.
bool publishOperation(PyObject* module) {
    fillOperationTable();
    operationType.tp_new = kv::slot<constructOperation>();
    operationType.tp_dealloc = kv::slot<releaseOperation>();
    operationType.tp_methods = operationMethods;
    operationType.tp_getset = operation_texts::getters<OperationObject>;
    return kv::publishType(module, &operationType, "Operation", &operationTable);
}

// Runs before runBody, whose records point to the functions bound here. The chain stops at the
// first sibling that fails to bind, and start-up stops with it.
bool bindSiblings() {
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling conversionModule(conversion::kModule);
    return siblings.vectors.bind(coreLists, "Vector3DList") &&
           siblings.doubles.bind(coreLists, "DoubleList") && bindVectorFunctions() &&
           conversionModule.function("toVector3", siblings.toVector3);
}

// The module body: the records and tables in their order, then the node class.
bool runBody(PyObject* module) {
    // searchItems stands before searchTags because makeSearchTags walks it, and publishNode needs
    // operationItems and searchTags ready.
    if (!kv::makeConstants({&operations, &operationItems, &operationByName, &searchItems,
                            &dataTypeById, &searchTags, &vectorization::effectClass}))
        return false;
    // PyModule_AddObjectRef takes a reference of its own, so the constants keep theirs and stay
    // usable by the node's methods.
    return PyModule_AddObjectRef(module, "operations", operations.get()) == 0 &&
           PyModule_AddObjectRef(module, "operationItems", operationItems.get()) == 0 &&
           PyModule_AddObjectRef(module, "operationByName", operationByName.get()) == 0 &&
           PyModule_AddObjectRef(module, "searchItems", searchItems.get()) == 0 &&
           PyModule_AddObjectRef(module, "dataTypeById", dataTypeById.get()) == 0 &&
           publishNode(module);
}

bool startUp(PyObject* module) {
    return makeNames() && publishOperation(module) && bindSiblings() && runBody(module);
}

}  // namespace
}  // namespace kalvor::vector_ops

KV_MODULE(vector_ops, kalvor::vector_ops)
