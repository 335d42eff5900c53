// kalvor.nodes.number.float_ops: the float operation table (Operation and its list routines) and
// FloatOpsNode, which applies one operation to single floats or to float lists.
#include "kalvor/nodes/number/float_ops.hpp"

#include "kalvor/nodes/number/float_ops/list_routines.hpp"
#include "kalvor/nodes/number/float_ops/node.hpp"
#include "kalvor/nodes/operation_texts.hpp"

namespace kalvor::float_ops {
namespace {

// Fills rowFunctions at the same indexes as kRows, with the signature erased from each pointer.
// The row's inputs value is then the one record of which signature to cast back to: 1 means
// SingleInputFunction, otherwise DoubleInputFunction. Stops with false at the first name that
// cannot be bound, leaving the earlier entries set.
bool bindRowFunctions(kv::Sibling& numberModule) {
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const FunctionSource& source = kRows[i].function;
        // A row without a numberName brings its own function and skips noteBound, so a kernel for
        // it has to hold the address from the start, as the Floor and Ceiling kernels do with
        // floorOf and ceilingOf.
        if (source.numberName == nullptr) {
            rowFunctions[i] = source.inputs == 1 ? reinterpret_cast<UntypedFunction>(source.single)
                                                 : reinterpret_cast<UntypedFunction>(source.pair);
            continue;
        }
        // One of the two is filled for a row and the other stays null, which is how the tests
        // below choose the noteBound overload.
        number::Unary* single = nullptr;
        number::Binary* pair = nullptr;
        bool bound = source.inputs == 1 ? numberModule.function(source.numberName, single)
                                        : numberModule.function(source.numberName, pair);
        if (!bound) return false;
        // Gives the matching kernel the address that kernelFor later compares with. A kernel whose
        // function was never noted is not found, and the list routines then call the function once
        // per element.
        if (pair != nullptr) noteBound(source.numberName, pair);
        if (single != nullptr) noteBound(source.numberName, single);
        rowFunctions[i] = source.inputs == 1 ? reinterpret_cast<UntypedFunction>(single)
                                             : reinterpret_cast<UntypedFunction>(pair);
    }
    return true;
}

// Has to run before publishType, which receives both operationType and operationTable.
void prepareOperation() {
    operationTable.setup = setup;
    operationType.tp_new = kv::slot<construct>();
    operationType.tp_dealloc = kv::slot<release>();
    operationType.tp_getset = operation_texts::getters<OperationObject>;
    operationType.tp_methods = operationMethods;
}

// operations, operationItems and operationByName, built in key order.
bool publishOperations(PyObject* module) {
    kv::Ref operations = kv::Ref::steal(PyObject_CallNoArgs(orderedDict.get()));
    kv::Ref items = kv::Ref::steal(PyList_New(0));
    kv::Ref byName = kv::Ref::steal(PyDict_New());
    if (!operations || !items || !byName) return false;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        // Takes the pointer bindRowFunctions stored at this index, so that must have succeeded
        // first.
        kv::Ref operation = newOperation(kRows[i], rowFunctions[i]);
        kv::Ref key = kv::Ref::steal(PyLong_FromLong(kRows[i].key));
        // PyObject_SetItem runs the mapping's own item assignment, which PyDict_SetItem would
        // bypass in a dict subclass.
        if (!operation || !key || PyObject_SetItem(operations.get(), key.get(), operation.get()) < 0)
            return false;
        OperationObject* made = asOperation(operation.get());
        // The form of a Blender enum item: identifier, shown name, description, number. The name
        // serves as the first two, and the row's key, not its position, is the number.
        kv::Ref item = kv::Ref::steal(PyTuple_Pack(4, made->name, made->name, made->label, key.get()));
        if (!item || PyList_Append(items.get(), item.get()) < 0 ||
            PyDict_SetItem(byName.get(), made->name, operation.get()) < 0)
            return false;
    }
    // A second reference, since byName gives up its own on return. It is set after the loop, so a
    // failing row leaves the global untouched.
    operationByName = Py_NewRef(byName.get());  // kept for the life of the process
    return PyModule_AddObjectRef(module, "operations", operations.get()) == 0 &&
           PyModule_AddObjectRef(module, "operationItems", items.get()) == 0 &&
           PyModule_AddObjectRef(module, "operationByName", byName.get()) == 0;
}

// searchItems, and the node's search tags made from it: the name as a literal, through repr().
bool publishSearchItems(PyObject* module, kv::Ref& searchTags) {
    kv::Ref searchItems = kv::Ref::steal(PyDict_New());
    searchTags = kv::Ref::steal(PyList_New(0));
    if (!searchItems || !searchTags) return false;
    for (const auto& [text, name] : kSearchItems) {
        kv::Ref value = kv::Ref::steal(PyUnicode_FromString(name));
        if (!value || PyDict_SetItemString(searchItems.get(), text, value.get()) < 0) return false;
    }
    // Walking the dict instead of kSearchItems gives one tag per distinct text: a repeated text
    // keeps its first position and takes its last name. PyDict_Next lends text and name without a
    // new reference, and the dict must not change size during the walk.
    Py_ssize_t position = 0;
    PyObject* text;
    PyObject* name;
    while (PyDict_Next(searchItems.get(), &position, &text, &name)) {
        // For the name Multiply this is 'Multiply' with the quotes included.
        kv::Ref literal = kv::Ref::steal(PyObject_Repr(name));
        kv::Ref settings = kv::Ref::steal(PyDict_New());
        if (!literal || !settings ||
            PyDict_SetItem(settings.get(), names::operation.get(), literal.get()) < 0)
            return false;
        kv::Ref tag = kv::Ref::steal(PyTuple_Pack(2, text, settings.get()));
        if (!tag || PyList_Append(searchTags.get(), tag.get()) < 0) return false;
    }
    return PyModule_AddObjectRef(module, "searchItems", searchItems.get()) == 0;
}

// Reads operationItems back from the module, so publishOperations has to come first.
bool publishNode(PyObject* module, PyObject* searchTags) {
    kv::Ref items = kv::Ref::steal(PyObject_GetAttrString(module, "operationItems"));
    if (!items) return false;
    // The operation and the five flags, which start as false, carry updateSockets as their update
    // callback; errorMessage has none.
    return kv::publishNodeClass(
        module, {.name = "FloatOpsNode",
                 .label = "Float Ops",
                 .attributes = {{"dynamicLabelType", "HIDDEN_ONLY"}, {"searchTags", searchTags}},
                 .properties = {{"operation", "EnumProperty",
                                 {{"name", "Operation"},
                                  {"default", "Multiply"},
                                  {"description", "Operation to perform on the inputs"},
                                  {"items", items.get()},
                                  {"update", kv::NodeValue::updateSockets()}}},
                                {"errorMessage", "StringProperty"},
                                {kA.property, "BoolProperty",
                                 {{"default", false}, {"update", kv::NodeValue::updateSockets()}}},
                                {kB.property, "BoolProperty",
                                 {{"default", false}, {"update", kv::NodeValue::updateSockets()}}},
                                {kBase.property, "BoolProperty",
                                 {{"default", false}, {"update", kv::NodeValue::updateSockets()}}},
                                {kExponent.property, "BoolProperty",
                                 {{"default", false}, {"update", kv::NodeValue::updateSockets()}}},
                                {kStep.property, "BoolProperty",
                                 {{"default", false}, {"update", kv::NodeValue::updateSockets()}}}},
                 .methods = nodeMethods,
                 .computed = nodeComputed});
}

bool startUp(PyObject* module) {
    if (!makeConstants()) return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling numberModule(number::kModule);
    // The list routines check, read and create lists through doubleList, so it is bound before the
    // type that offers them is published.
    if (!doubleList.bind(coreLists, "DoubleList") || !bindRowFunctions(numberModule)) return false;
    prepareOperation();
    // Declared outside the chain so that the list publishSearchItems puts here is still owned
    // while publishNode uses it.
    kv::Ref searchTags;
    // The order matters, and && keeps it while stopping at the first failure: the type comes
    // before its instances, and the items and tags before the node built from them.
    return kv::publishType(module, &operationType, "Operation", &operationTable) &&
           publishOperations(module) && publishSearchItems(module, searchTags) &&
           publishNode(module, searchTags.get());
}

}  // namespace
}  // namespace kalvor::float_ops

KV_MODULE(float_ops, kalvor::float_ops)
