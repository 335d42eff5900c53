// VectorOpsNode: sockets from the selected operation's signature, its panel and label, and the lines
// it hands to the tree's program.
#pragma once
#include "kalvor/nodes/vector/vector_ops/records.hpp"
#include "kalvor/nodes/vectorization.hpp"

namespace kalvor::vector_ops {

// The sockets of one kind letter of a signature.
struct OperandKind {
    // First character of a signature part: the part "fLength" has the letter 'f' and the operand
    // name "Length".
    char letter;
    const char* single;
    // Has to equal names::floatList or names::vectorList, as generatesList recognises a list
    // socket by comparing its dataType with those two.
    const char* list;
    kv::NodeValue (*value)();  // the single socket's default value
};

inline const OperandKind kOperandKinds[] = {
    {'v', "Vector", "Vector List", [] { return kv::NodeValue::triple(0, 0, 0); }},
    {'f', "Float", "Float List", [] { return kv::NodeValue(1); }},
};

// type -> the call line of the list form
inline constexpr std::pair<const char*, const char*> kCallLines[] = {
    {"vA", "    result = self._operation.execute_vA(a)"},
    {"vA_vB", "    result = self._operation.execute_vA_vB(a, b)"},
    {"vA_fLength", "    result = self._operation.execute_vA_fB(a, length)"},
    {"vA_fFactor", "    result = self._operation.execute_vA_fB(a, factor)"},
    {"vA_vStep", "    result = self._operation.execute_vA_vB(a, step)"},
};

namespace names {
// Each constant is empty until makeNames has run; get() is used without a check in the functions
// below.
inline kv::Constant operation{kv::intern<"operation">};
inline kv::Constant inputs{kv::intern<"inputs">};
inline kv::Constant outputs{kv::intern<"outputs">};
inline kv::Constant dataType{kv::intern<"dataType">};
inline kv::Constant type{kv::intern<"type">};
inline kv::Constant label{kv::intern<"label">};
inline kv::Constant expression{kv::intern<"expression">};
inline kv::Constant lower{kv::intern<"lower">};
inline kv::Constant input{kv::intern<"input">};
inline kv::Constant output{kv::intern<"output">};
inline kv::Constant newSocketEffect{kv::intern<"newSocketEffect">};
// Splits a signature into its operands: "vA_fLength" gives "vA" and "fLength".
inline kv::Constant separator{kv::intern<"_">};
inline kv::Constant floatList{kv::intern<"Float List">};
inline kv::Constant vectorList{kv::intern<"Vector List">};
}  // namespace names

// "v" -> ("Vector", "Vector List", (0, 0, 0)), "f" -> ("Float", "Float List", 1)
inline PyObject* makeDataTypeById() {
    kv::Ref table = kv::Ref::steal(PyDict_New());
    if (!table) return nullptr;
    for (const OperandKind& kind : kOperandKinds) {
        // A failed value leaves row empty, so the one test below covers both steps.
        // Py_BuildValue's "O" takes its own reference, and value can go at the end of the pass.
        kv::Ref value = kind.value().make();
        kv::Ref row = value ? kv::Ref::steal(Py_BuildValue("(ssO)", kind.single, kind.list, value.get()))
                            : kv::Ref();
        char key[] = {kind.letter, '\0'};
        if (!row || PyDict_SetItemString(table.get(), key, row.get()) < 0) return nullptr;
    }
    return table.release();
}

inline kv::Constant dataTypeById{makeDataTypeById};

// (search text, {"operation": repr(name)}) for every search item.
inline PyObject* makeSearchTags() {
    // Needs searchItems and names::operation made beforehand. PyDict_Next lends text and name
    // without a reference, so the dict must not change during the walk; PyTuple_Pack takes its own
    // reference to text.
    kv::Ref tags = kv::Ref::steal(PyList_New(0));
    if (!tags) return nullptr;
    Py_ssize_t position = 0;
    PyObject *text, *name;
    while (PyDict_Next(searchItems.get(), &position, &text, &name)) {
        // repr turns the name into a Python literal, quotes included: Add is stored as 'Add'.
        kv::Ref source = kv::Ref::steal(PyObject_Repr(name));
        kv::Ref settings = kv::Ref::steal(PyDict_New());
        if (!source || !settings || PyDict_SetItem(settings.get(), names::operation.get(), source.get()) < 0)
            return nullptr;
        kv::Ref tag = kv::Ref::steal(PyTuple_Pack(2, text, settings.get()));
        if (!tag || PyList_Append(tags.get(), tag.get()) < 0) return nullptr;
    }
    return tags.release();
}

inline kv::Constant searchTags{makeSearchTags};

// ---- reading the node

inline kv::Ref attribute(PyObject* object, const kv::Constant& name) {
    // The result is empty, with the exception set, when the lookup fails; callers test it before
    // use.
    return kv::Ref::steal(PyObject_GetAttr(object, name.get()));
}

// The shared record named by the node's operation property; KeyError for another name.
inline PyObject* pyOperation(PyObject* node, PyObject*) {
    // Returns a new reference to the record itself, not a copy. The second parameter is there only
    // to fit the METH_NOARGS signature.
    kv::Ref name = attribute(node, names::operation);
    return name ? PyObject_GetItem(operationByName.get(), name.get()) : nullptr;
}

inline kv::Ref operationText(PyObject* node, const kv::Constant& field) {
    kv::Ref op = kv::Ref::steal(pyOperation(node, nullptr));
    if (!op) return op;
    return attribute(op.get(), field);
}

// 1 when an input socket carries a list, 0 when none does, -1 with the error set.
inline int generatesList(PyObject* node) {
    // Looks at the sockets as they are now, not at the useList properties, so the answer is right
    // only once the inputs exist.
    kv::Ref sockets = attribute(node, names::inputs);
    kv::Ref iterator = sockets ? kv::Ref::steal(PyObject_GetIter(sockets.get())) : kv::Ref();
    if (!iterator) return -1;
    for (;;) {
        kv::Ref socket = kv::Ref::steal(PyIter_Next(iterator.get()));
        // PyIter_Next returns null both at the end and on an error; the PyErr_Occurred test after
        // the loop tells them apart.
        if (!socket) break;
        kv::Ref dataType = attribute(socket.get(), names::dataType);
        if (!dataType) return -1;
        for (const kv::Constant* listType : {&names::floatList, &names::vectorList}) {
            // The comparison gives 1 for equal, 0 for different and -1 for an error, so any
            // nonzero result is already this function's answer.
            int found = PyObject_RichCompareBool(dataType.get(), listType->get(), Py_EQ);
            if (found != 0) return found;
        }
    }
    return PyErr_Occurred() ? -1 : 0;
}

inline PyObject* pyGeneratesList(PyObject* node, PyObject*) {
    int result = generatesList(node);
    return result < 0 ? nullptr : PyBool_FromLong(result);
}

// The part must be a str, as the pieces from PyUnicode_Split are. An empty part, as in "vA__vB",
// or an unlisted letter raises KeyError.
inline const OperandKind* operandKind(PyObject* part) {
    if (PyUnicode_GET_LENGTH(part) >= 1) {
        Py_UCS4 letter = PyUnicode_READ_CHAR(part, 0);
        for (const OperandKind& kind : kOperandKinds)
            if (letter == static_cast<Py_UCS4>(kind.letter)) return &kind;
    }
    PyErr_Format(PyExc_KeyError, "no operand kind for %R", part);
    return nullptr;
}

// ---- create

// One input of the signature: the socket group, its vectorization, its list property noted.
inline bool createInput(PyObject* node, PyObject* part, PyObject* effect, PyObject* usedProperties) {
    // For "fLength" the kind is Float, the name "Length", the property "useListLength" and the
    // identifier "length". The identifier has to match the variable in the kCallLines entry, here
    // execute_vA_fB(a, length).
    const OperandKind* kind = operandKind(part);
    if (kind == nullptr) return false;
    kv::Ref name = kv::Ref::steal(PyUnicode_Substring(part, 1, PyUnicode_GET_LENGTH(part)));
    kv::Ref propertyName = name ? kv::Ref::steal(PyUnicode_FromFormat("useList%U", name.get())) : kv::Ref();
    kv::Ref identifier = name ? kv::Ref::steal(PyObject_CallMethodNoArgs(name.get(), names::lower.get()))
                              : kv::Ref();
    if (!propertyName || !identifier) return false;
    // Fails with AttributeError unless publishNode declares the property, so a new operand name in
    // a signature needs its own useList property there.
    kv::Ref selector = kv::Ref::steal(PyObject_GetAttr(node, propertyName.get()));
    // Both texts are borrowed from name and identifier, which therefore stay alive until the
    // sockets have been made.
    const char* nameText = PyUnicode_AsUTF8(name.get());
    const char* identifierText =
        PyUnicode_Check(identifier.get()) ? PyUnicode_AsUTF8(identifier.get()) : nullptr;
    if (!selector || nameText == nullptr || identifierText == nullptr) {
        // An identifier that is not a str leaves no exception behind, so one is set here; the
        // other failures have already set theirs.
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "operand identifier is not a str");
        return false;
    }
    kv::Ref socket = kv::newInputGroup(node, selector.get(),
                                       {kind->single, nameText, identifierText, {{"value", kind->value()}}},
                                       {kind->list, nameText, identifierText});
    if (!socket) return false;
    // The effect is told which property belongs to this socket; the name is added to
    // usedProperties only after that succeeds, for the output's entry in pyCreate.
    kv::Ref noted = kv::Ref::steal(PyObject_CallMethodObjArgs(effect, names::input.get(), node,
                                                              propertyName.get(), socket.get(), nullptr));
    return noted && PyList_Append(usedProperties, propertyName.get()) == 0;
}

// Builds in a fixed order: inputs from the signature, then the output, whose form depends on them,
// then the effect, handed to the node once it knows every socket. A failure midway returns null
// and leaves the sockets made so far in place.
inline PyObject* pyCreate(PyObject* node, PyObject*) {
    kv::Ref effect = kv::Ref::steal(PyObject_CallNoArgs(vectorization::effectClass.get()));
    kv::Ref usedProperties = kv::Ref::steal(PyList_New(0));
    kv::Ref type = operationText(node, names::type);
    if (!effect || !usedProperties || !type) return nullptr;
    kv::Ref parts = kv::Ref::steal(PyUnicode_Split(type.get(), names::separator.get(), -1));
    if (!parts) return nullptr;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(parts.get()); ++i)
        if (!createInput(node, PyList_GET_ITEM(parts.get(), i), effect.get(), usedProperties.get()))
            return nullptr;

    // Has to follow the input loop: one list among the inputs is enough to make the output a list.
    kv::Ref generates = kv::Ref::steal(pyGeneratesList(node, nullptr));
    if (!generates) return nullptr;
    if (!kv::newOutputGroup(node, generates.get(), {"Vector", "Result", "result"},
                            {"Vector List", "Result", "result"}))
        return nullptr;
    // The output gets a list of groups, here a single one with all the property names: for "vA_vB"
    // it is [["useListA", "useListB"]]. PyList_SET_ITEM takes over the reference, hence the
    // release, and usedProperties is empty afterwards.
    kv::Ref groups = kv::Ref::steal(PyList_New(1));
    if (!groups) return nullptr;
    PyList_SET_ITEM(groups.get(), 0, usedProperties.release());
    kv::Ref sockets = attribute(node, names::outputs);
    kv::Ref first = sockets ? kv::Ref::steal(PySequence_GetItem(sockets.get(), 0)) : kv::Ref();
    if (!first) return nullptr;
    kv::Ref noted = kv::Ref::steal(PyObject_CallMethodObjArgs(effect.get(), names::output.get(), node,
                                                              groups.get(), first.get(), nullptr));
    if (!noted) return nullptr;
    return PyObject_CallMethodOneArg(node, names::newSocketEffect.get(), effect.get());
}

// ---- draw, drawLabel

inline PyObject* pyDraw(PyObject* node, PyObject* layout) {
    if (!kv::drawProperty(layout, node, names::operation.get(), {{"text", ""}})) return nullptr;
    return kv::drawErrorLabel(node, layout) ? kv::newNone() : nullptr;
}

// On failure the Ref is empty, so release returns null with the exception still set.
inline PyObject* pyDrawLabel(PyObject* node, PyObject*) {
    return operationText(node, names::label).release();
}

// ---- getExecutionCode

// step 0 decides; the list form then keeps its call line's index in the bits above the line number.
inline constexpr int kLineBits = 3;
// Negative, so it cannot be mistaken for a running step, which is 0 or more.
inline constexpr int kDone = -1;

// Gives one line per call and keeps its place in step. Null without an exception means the lines
// are finished; null with one means failure. The choice between single and list form is made once,
// at step 0.
inline PyObject* nextLine(PyObject* node, int& step) {
    if (step == kDone) return nullptr;
    if (step == 0) {
        int generates = generatesList(node);
        if (generates < 0) return nullptr;
        if (!generates) {
            // The single form is one line, the operation's expression, so the next call ends the
            // sequence.
            step = kDone;
            return operationText(node, names::expression).release();
        }
        kv::Ref type = operationText(node, names::type);
        if (!type) return nullptr;
        // Stays -1 when no entry matches or when type is not a str, which the loop condition
        // checks before comparing; both end in the ValueError.
        int call = -1;
        for (std::size_t i = 0; i < std::size(kCallLines) && PyUnicode_Check(type.get()); ++i)
            if (PyUnicode_CompareWithASCIIString(type.get(), kCallLines[i].first) == 0)
                call = static_cast<int>(i);
        if (call < 0)
            return kv::raise(PyExc_ValueError, "no list form for the operation type %R", type.get());
        step = (call << kLineBits) | 1;
        return PyUnicode_FromString("try:");
    }
    int line = step & ((1 << kLineBits) - 1);
    const char* call = kCallLines[step >> kLineBits].second;
    ++step;
    PyObject* text = kv::guardedCallLine(line, call);
    // Null without an exception is the end of the guarded lines; kDone makes further calls end at
    // once too.
    if (text == nullptr && !PyErr_Occurred()) step = kDone;
    return text;
}

inline PyObject* pyGetExecutionCode(PyObject* node, PyObject*) { return kv::lazyLines(node, nextLine); }

inline PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<pyDraw>(), METH_O, nullptr},
    {"drawLabel", kv::method<pyDrawLabel>(), METH_NOARGS, nullptr},
    {"getExecutionCode", kv::method<pyGetExecutionCode>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Read as attributes, not called: the lines in kCallLines use self._operation without parentheses.
inline PyMethodDef nodeComputed[] = {
    {"_operation", kv::method<pyOperation>(), METH_NOARGS, nullptr},
    {"generatesList", kv::method<pyGeneratesList>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Runs after runBody has made searchTags and operationItems, whose objects are read here at once.
// The default "Add" has to be a key of operationByName, or pyOperation raises KeyError on a new
// node. The useList properties cover the operand names in kCallLines: A, B, Length, Factor and
// Step.
inline bool publishNode(PyObject* module) {
    return kv::publishNodeClass(
        module,
        {.name = "VectorOpsNode",
         .label = "Vector Ops",
         .attributes = {{"dynamicLabelType", "HIDDEN_ONLY"}, {"searchTags", searchTags.get()}},
         .properties = {{"operation", "EnumProperty",
                         {{"name", "Operation"},
                          {"default", "Add"},
                          {"items", operationItems.get()},
                          {"update", kv::NodeValue::updateSockets()}}},
                        {"useListA", "BoolProperty",
                         {{"default", false}, {"update", kv::NodeValue::updateSockets()}}},
                        {"useListB", "BoolProperty",
                         {{"default", false}, {"update", kv::NodeValue::updateSockets()}}},
                        {"useListLength", "BoolProperty",
                         {{"default", false}, {"update", kv::NodeValue::updateSockets()}}},
                        {"useListFactor", "BoolProperty",
                         {{"default", false}, {"update", kv::NodeValue::updateSockets()}}},
                        {"useListStep", "BoolProperty",
                         {{"default", false}, {"update", kv::NodeValue::updateSockets()}}},
                        {"errorMessage", "StringProperty"}},
         .methods = nodeMethods,
         .computed = nodeComputed});
}

}  // namespace kalvor::vector_ops
