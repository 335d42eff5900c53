// kalvor.nodes.object.object_transform_output: a single matrix is written by generated lines, a
// matrix list by one native loop that converts each matrix only when its object is not None.
#include "kalvor/nodes/object/object_transform_output.hpp"

#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/math/conversion.hpp"
#include "kalvor/nodes/vectorization.hpp"
#include "kit/kit.hpp"

namespace kalvor::object_transform_output {
namespace {

using core_lists::Matrix4x4List;

// Writes matrices to one of four transform attributes of objects, chosen by the outputType
// property. For a single matrix, getExecutionCode yields Python lines one by one, with a loop
// around them if the objects are a list; for a matrix list, getExecutionFunctionName names
// execute_List, which pairs objects and matrices by index. getBakeCode steps through its keyframe
// lines in the same way. The constant tables are shared by these methods and are matched by index,
// so their order is part of the logic. startUp fills them, along with the list class and the
// converter, before it publishes the node class.
core_lists::ListClass<Matrix4> matrixLists;
// Null until startUp fetches the function from the conversion module; pyExecute_List calls it
// without a test.
conversion::Maker<Matrix4>* toPyMatrix4 = nullptr;

// (identifier, name, description, icon, number) in the order of the attribute table below.
PyObject* makeOutputItems() {
    // The format builds a list of four 5-tuples. startUp uses that one list both as the items of
    // the outputType property and as the module attribute outputItems.
    return Py_BuildValue("[(ssssi)(ssssi)(ssssi)(ssssi)]", "BASIS", "Basis", "", "NONE", 0, "LOCAL",
                         "Local", "", "NONE", 1, "PARENT INVERSE", "Parent Inverse", "", "NONE", 2,
                         "WORLD", "World", "", "NONE", 3);
}

kv::Constant outputTypeName{kv::intern<"outputType">};
kv::Constant useObjectListName{kv::intern<"useObjectList">};
kv::Constant useMatrixListName{kv::intern<"useMatrixList">};
kv::Constant inputsName{kv::intern<"inputs">};
kv::Constant outputsName{kv::intern<"outputs">};
kv::Constant dataTypeName{kv::intern<"dataType">};
kv::Constant inputName{kv::intern<"input">};
kv::Constant outputName{kv::intern<"output">};
kv::Constant newSocketEffectName{kv::intern<"newSocketEffect">};
kv::Constant listFunction{kv::intern<"execute_List">};
// Needs an import, so startUp makes it apart from the interned names, after the sibling modules
// are bound.
kv::Constant isListFunction{kv::imported<kv::host::kSocketsInfo, "isList">};
kv::Constant outputItems{makeOutputItems};

// One row per identifier of outputItems, in its order.
constexpr int kAttributes = 4;
// Index k means the same choice in identifiers, in attributes, in the columns of assignments and
// as bit k of the match mask. A new row has to be added to all of them, and the mask has room for
// only four bits.
kv::Constant identifiers[kAttributes] = {kv::Constant{kv::intern<"BASIS">}, kv::Constant{kv::intern<"LOCAL">},
                                         kv::Constant{kv::intern<"PARENT INVERSE">},
                                         kv::Constant{kv::intern<"WORLD">}};
kv::Constant attributes[kAttributes] = {
    kv::Constant{kv::intern<"matrix_basis">}, kv::Constant{kv::intern<"matrix_local">},
    kv::Constant{kv::intern<"matrix_parent_inverse">}, kv::Constant{kv::intern<"matrix_world">}};

// Lines by depth: [0] for one object, [1] inside the loop over an object list.
kv::Constant forLine{kv::intern<"for object in objects:">};
// The leading spaces are Python indentation: at depth 1 the lines stand inside the for loop and
// need four more than at depth 0.
kv::Constant ifLines[2] = {kv::Constant{kv::intern<"if object is not None:">},
                           kv::Constant{kv::intern<"    if object is not None:">}};
// Indexed first by depth, then by attribute.
kv::Constant assignments[2][kAttributes] = {
    {kv::Constant{kv::intern<"    object.matrix_basis = matrix">},
     kv::Constant{kv::intern<"    object.matrix_local = matrix">},
     kv::Constant{kv::intern<"    object.matrix_parent_inverse = matrix">},
     kv::Constant{kv::intern<"    object.matrix_world = matrix">}},
    {kv::Constant{kv::intern<"        object.matrix_basis = matrix">},
     kv::Constant{kv::intern<"        object.matrix_local = matrix">},
     kv::Constant{kv::intern<"        object.matrix_parent_inverse = matrix">},
     kv::Constant{kv::intern<"        object.matrix_world = matrix">}}};
constexpr int kKeyframes = 3;
// These lines do not depend on outputType: location, rotation_euler and scale are keyed whichever
// attribute is written.
kv::Constant keyframeLines[2][kKeyframes] = {
    {kv::Constant{kv::intern<"    object.keyframe_insert('location')">},
     kv::Constant{kv::intern<"    object.keyframe_insert('rotation_euler')">},
     kv::Constant{kv::intern<"    object.keyframe_insert('scale')">}},
    {kv::Constant{kv::intern<"        object.keyframe_insert('location')">},
     kv::Constant{kv::intern<"        object.keyframe_insert('rotation_euler')">},
     kv::Constant{kv::intern<"        object.keyframe_insert('scale')">}}};

// Gives an empty Ref with the error set if the attribute lookup or the index fails, so callers
// need only test the result.
kv::Ref socketAt(PyObject* node, const kv::Constant& side, Py_ssize_t index) {
    kv::Ref sockets = kv::Ref::steal(PyObject_GetAttr(node, side.get()));
    return sockets ? kv::Ref::steal(PySequence_GetItem(sockets.get(), index)) : kv::Ref();
}

// isList of the data type that input `index` shows.
bool inputIsList(PyObject* node, Py_ssize_t index, bool& out) {
    kv::Ref socket = socketAt(node, inputsName, index);
    kv::Ref dataType =
        socket ? kv::Ref::steal(PyObject_GetAttr(socket.get(), dataTypeName.get())) : kv::Ref();
    if (!dataType) return false;
    kv::Ref answer = kv::Ref::steal(PyObject_CallOneArg(isListFunction.get(), dataType.get()));
    return answer && kv::toTruth(answer.get(), out);
}

// 1 when `value` equals identifier `index`, 0 when not, -1 with the error set.
int isIdentifier(PyObject* value, int index) {
    return PyObject_RichCompareBool(value, identifiers[index].get(), Py_EQ);
}

// The lines keep their state in the iterator's step: the phase in the low bits, the object list
// flag and, once outputType is read, which identifiers it matched.
constexpr int kListFlag = 0x100;
// Bits 0 to 3 hold the phase, bits 4 to 7 the matches and bit 8 the list flag. An object list with
// WORLD matched, at phase 2, is 0x100 | 0x80 | 2 = 0x182.
constexpr int kMatchShift = 4;

int phaseOf(int step) { return step & 0xF; }
int depthOf(int step) { return (step & kListFlag) ? 1 : 0; }
int matchesOf(int step) { return (step >> kMatchShift) & 0xF; }

// A first line "for object in objects:" with an object list; null (and the step moved past this
// phase) when there is none, null with the error set on failure.
PyObject* startLines(PyObject* node, int& step, bool& failed) {
    bool list;
    failed = !inputIsList(node, 0, list);
    if (failed) return nullptr;
    // Phase 1 is set with or without a list. The flag stored here fixes the depth of the later
    // lines, so the socket is not asked again.
    step = (list ? kListFlag : 0) | 1;
    return list ? Py_NewRef(forLine.get()) : nullptr;
}

// The four tests on outputType are independent, as the assignment lines are.
PyObject* nextExecutionLine(PyObject* node, int& step) {
    if (phaseOf(step) == 0) {
        bool failed;
        // Without an object list there is no line and no failure, so control falls through and the
        // same call returns the "if" line.
        if (PyObject* line = startLines(node, step, failed); line != nullptr || failed) return line;
    }
    int depth = depthOf(step);
    if (phaseOf(step) == 1) {
        // outputType is read once, together with the "if" line; the assignment lines then follow
        // the stored matches, even if the property changes in between.
        kv::Ref type = kv::Ref::steal(PyObject_GetAttr(node, outputTypeName.get()));
        if (!type) return nullptr;
        int matches = 0;
        for (int k = 0; k < kAttributes; ++k) {
            int equal = isIdentifier(type.get(), k);
            if (equal < 0) return nullptr;
            if (equal) matches |= 1 << k;
        }
        // Keeps the list flag, stores the mask and moves to phase 2. For WORLD without a list, the
        // mask 8 gives 0x80 | 2 = 0x82.
        step = (step & kListFlag) | (matches << kMatchShift) | 2;
        return Py_NewRef(ifLines[depth].get());
    }
    // Phase 2 starts the search at k = 0, and a line returned for k sets phase k + 3, so the next
    // call resumes at k + 1. For LOCAL, k = 1 is returned and phase 4 is stored; the next call
    // searches from k = 2 and finds nothing.
    for (int k = phaseOf(step) - 2; k < kAttributes; ++k) {
        if (matchesOf(step) & (1 << k)) {
            step = (step & ~0xF) | (k + 3);
            return Py_NewRef(assignments[depth][k].get());
        }
    }
    // Null without an error set marks the end of the lines, unlike the null returns above that
    // follow a failed call.
    return nullptr;
}

PyObject* nextBakeLine(PyObject* node, int& step) {
    if (phaseOf(step) == 0) {
        bool failed;
        if (PyObject* line = startLines(node, step, failed); line != nullptr || failed) return line;
    }
    int depth = depthOf(step);
    int phase = phaseOf(step);
    // The phase moves on before the line is chosen: phase 1 gives the "if" line, phases 2 to 4 the
    // three keyframe lines, and phase 5 ends the sequence.
    step = (step & ~0xF) | (phase + 1);
    if (phase == 1) return Py_NewRef(ifLines[depth].get());
    if (phase - 2 < kKeyframes) return Py_NewRef(keyframeLines[depth][phase - 2].get());
    return nullptr;
}

PyObject* pyGetExecutionCode(PyObject* node, PyObject*) { return kv::lazyLines(node, nextExecutionLine); }

PyObject* pyGetBakeCode(PyObject* node, PyObject*) { return kv::lazyLines(node, nextBakeLine); }

PyObject* pyGetExecutionFunctionName(PyObject* node, PyObject*) {
    bool list;
    // Input 1 is the matrix socket. If it shows a single matrix the result is None, and the work
    // is left to the lines of getExecutionCode.
    if (!inputIsList(node, 1, list)) return nullptr;
    return list ? Py_NewRef(listFunction.get()) : kv::newNone();
}

constexpr kv::Signature<2> listSignature{"execute_List", {"objects", "matrices"}, 2};

// Each assignment runs Python code (a property setter, the host) that may shorten either list,
// drop the object or move the matrix buffer: both lengths are read at every step, the object is
// held across its assignment, and the matrix is copied out of the buffer before it is converted.
PyObject* pyExecute_List(PyObject* node, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    if (!listSignature.bind(args, nargs, kwnames, given)) return nullptr;
    PyObject* objects = given[0];
    // Only an exact list is accepted, not a subclass, because the loop reads size and items with
    // macros that bypass overridden methods.
    if (!PyList_CheckExact(objects)) return kv::raiseArgumentType("objects", &PyList_Type, objects);
    Matrix4x4List* matrices = matrixLists.argument(given[1], "matrices");
    if (matrices == nullptr) return nullptr;
    // Read once before the loop, so all objects of a call get the same attribute, even if an
    // assignment changes the property.
    kv::Ref type = kv::Ref::steal(PyObject_GetAttr(node, outputTypeName.get()));
    if (!type) return nullptr;
    // Stays -1 when no identifier matches; the loop is then skipped and the objects are returned
    // untouched.
    int chosen = -1;
    for (int k : {3, 1, 2, 0}) {  // WORLD, LOCAL, PARENT INVERSE, BASIS: the first match wins
        int equal = isIdentifier(type.get(), k);
        if (equal < 0) return nullptr;
        if (equal) {
            chosen = k;
            break;
        }
    }
    if (chosen >= 0) {
        PyObject* attribute = attributes[chosen].get();
        // The shorter list sets the end: 3 objects and 5 matrices give at most 3 assignments, and
        // the spare matrices are ignored without an error.
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(objects) && i < matrices->length; ++i) {
            kv::Ref target = kv::Ref::borrow(PyList_GET_ITEM(objects, i));
            // A None still uses up its index: with [A, None, B], A gets matrix 0 and B gets matrix
            // 2.
            if (target.get() == Py_None) continue;
            Matrix4 value = matrices->data[i];
            kv::Ref converted = kv::Ref::steal(toPyMatrix4(&value));
            // The first failure ends the call; objects handled before it keep the matrices they
            // were given.
            if (!converted || PyObject_SetAttr(target.get(), attribute, converted.get()) < 0) return nullptr;
        }
    }
    // Returns the caller's own list with a new reference, not a copy.
    return Py_NewRef(objects);
}

// Registers a new effect: the object list follows input 0, the matrix list input 1 as long as
// the objects are a list too, and output 0 the object list.
bool addSocketEffect(PyObject* node) {
    // effectClass is available only after vectorization::bind, which startUp calls. The sockets
    // must exist by now too, so pyCreate calls this function last.
    kv::Ref effect = kv::Ref::steal(PyObject_CallNoArgs(vectorization::effectClass.get()));
    kv::Ref objectInput = socketAt(node, inputsName, 0);
    kv::Ref matrixInput = socketAt(node, inputsName, 1);
    kv::Ref objectOutput = socketAt(node, outputsName, 0);
    if (!effect || !objectInput || !matrixInput || !objectOutput) return false;
    kv::Ref first = kv::Ref::steal(PyObject_CallMethodObjArgs(
        effect.get(), inputName.get(), node, useObjectListName.get(), objectInput.get(), nullptr));
    if (!first) return false;
    // The dependency is given by property name: useMatrixList depends on useObjectList.
    kv::Ref dependencies = kv::Ref::steal(Py_BuildValue("[O]", useObjectListName.get()));
    if (!dependencies ||
        !kv::callMethod(effect.get(), "input", {node, useMatrixListName.get(), matrixInput.get()},
                        {{"dependencies", dependencies.get()}}))
        return false;
    kv::Ref last = kv::Ref::steal(PyObject_CallMethodObjArgs(
        effect.get(), outputName.get(), node, useObjectListName.get(), objectOutput.get(), nullptr));
    // The result of newSocketEffect is dropped; only whether the call succeeded counts.
    return last && kv::Ref::steal(PyObject_CallMethodOneArg(node, newSocketEffectName.get(), effect.get()));
}

PyObject* pyCreate(PyObject* node, PyObject*) {
    // The object group has to be created before the matrix group, because inputIsList and
    // addSocketEffect address objects as input 0 and matrices as input 1.
    kv::Ref objectList = kv::Ref::steal(PyObject_GetAttr(node, useObjectListName.get()));
    if (!objectList ||
        !kv::newInputGroup(node, objectList.get(),
                           {"Object", "Object", "object", {{"defaultDrawType", "PROPERTY_ONLY"}}},
                           {"Object List", "Objects", "objects"}))
        return nullptr;
    kv::Ref matrixList = kv::Ref::steal(PyObject_GetAttr(node, useMatrixListName.get()));
    if (!matrixList || !kv::newInputGroup(node, matrixList.get(), {"Matrix", "Matrix", "matrix"},
                                          {"Matrix List", "Matrices", "matrices"}))
        return nullptr;
    // Read again, so the output follows the value the property has now, not the one read before
    // the inputs were created.
    objectList = kv::Ref::steal(PyObject_GetAttr(node, useObjectListName.get()));
    if (!objectList ||
        !kv::newOutputGroup(node, objectList.get(), {"Object", "Object", "object"},
                            {"Object List", "Objects", "objects"}) ||
        !addSocketEffect(node))
        return nullptr;
    return kv::newNone();
}

PyObject* pyDraw(PyObject* node, PyObject* layout) {
    kv::Ref row = kv::subLayout(layout, "row", {{"align", true}});
    if (!row || !kv::drawProperty(row.get(), node, outputTypeName.get(), {{"text", "Type"}})) return nullptr;
    return kv::newNone();
}

// The key "execute_List" has to equal the text of listFunction, since getExecutionFunctionName
// hands that name out.
PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<pyDraw>(), METH_O, nullptr},
    {"getExecutionFunctionName", kv::method<pyGetExecutionFunctionName>(), METH_NOARGS, nullptr},
    {"getExecutionCode", kv::method<pyGetExecutionCode>(), METH_NOARGS, nullptr},
    {"getBakeCode", kv::method<pyGetBakeCode>(), METH_NOARGS, nullptr},
    {"execute_List", kv::method<pyExecute_List>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<listSignature>},
    {nullptr, nullptr, 0, nullptr},
};

// Makes each entry of the line and name tables and stops at the first failure. The line functions
// and isIdentifier use these entries without a test, so a new table has to be added here.
bool makeLines() {
    for (int depth = 0; depth < 2; ++depth) {
        if (!ifLines[depth].make()) return false;
        for (kv::Constant& line : assignments[depth])
            if (!line.make()) return false;
        for (kv::Constant& line : keyframeLines[depth])
            if (!line.make()) return false;
    }
    for (int k = 0; k < kAttributes; ++k)
        if (!identifiers[k].make() || !attributes[k].make()) return false;
    return forLine.make();
}

bool startUp(PyObject* module) {
    // outputItems belongs to this first group because both the module attribute and the enum
    // property below read it.
    if (!kv::makeConstants({&outputTypeName, &useObjectListName, &useMatrixListName, &inputsName,
                            &outputsName, &dataTypeName, &inputName, &outputName, &newSocketEffectName,
                            &listFunction, &outputItems}) ||
        !makeLines())
        return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling conversions(conversion::kModule);
    if (!matrixLists.bind(coreLists, "Matrix4x4List") || !conversions.function("toPyMatrix4", toPyMatrix4))
        return false;
    // PyModule_AddObjectRef takes a reference of its own, so the constant keeps its hold on the
    // list.
    if (!kv::makeConstants({&isListFunction}) || !vectorization::bind() ||
        PyModule_AddObjectRef(module, "outputItems", outputItems.get()) < 0)
        return false;
    // outputType changes only the generated lines and the attribute written, so its update reports
    // changed execution code. The two booleans decide which sockets pyCreate makes, so theirs
    // updates the sockets.
    return kv::publishNodeClass(
        module, {.name = "ObjectTransformOutputNode",
                 .label = "Object Transform Output",
                 .properties = {{"outputType", "EnumProperty",
                                 {{"default", "WORLD"},
                                  {"items", outputItems.get()},
                                  {"update", kv::NodeValue::executionCodeChanged()}}},
                                {"useObjectList", "BoolProperty",
                                 {{"default", false}, {"update", kv::NodeValue::updateSockets()}}},
                                {"useMatrixList", "BoolProperty",
                                 {{"default", false}, {"update", kv::NodeValue::updateSockets()}}}},
                 .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::object_transform_output

KV_MODULE(object_transform_output, kalvor::object_transform_output)
