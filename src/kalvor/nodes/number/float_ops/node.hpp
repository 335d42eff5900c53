// FloatOpsNode: sockets from the current operation's signature, its panel and label, and its
// lines: the operation's single-value line, or a guarded call of its list routine.
#pragma once
#include "kalvor/nodes/number/float_ops/state.hpp"

namespace kalvor::float_ops {

// The table's operation for the node's `operation`, looked up anew on every access.
inline kv::Ref operationOf(PyObject* node) {
    kv::Ref name = kv::Ref::steal(PyObject_GetAttr(node, names::operation.get()));
    if (!name) return name;
    // A missing key and a failed lookup both come back as null, but only the failed lookup sets an
    // error. The missing name is therefore turned into a KeyError here, and an error already set
    // is left as it is.
    PyObject* found = PyDict_GetItemWithError(operationByName, name.get());  // borrowed
    if (found == nullptr) {
        if (!PyErr_Occurred()) PyErr_SetObject(PyExc_KeyError, name.get());
        return kv::Ref();
    }
    // The dictionary only lends its reference. Taking one of our own keeps the operation alive if
    // the entry is replaced while a caller still uses it, and lets pyOperation hand it straight to
    // Python.
    return kv::Ref::borrow(found);
}

// The input signature of the node's operation, or null with the error set.
inline const InputSignature* signatureOf(PyObject* node) {
    kv::Ref operation = operationOf(node);
    if (!operation) return nullptr;
    // operationByName is a module attribute: anything may have been put into it.
    PyObject* type = PyObject_TypeCheck(operation.get(), &operationType) ? asOperation(operation.get())->type
                                                                         : nullptr;
    // An Operation made from Python has a null type text. It skips the lookup, ends with signature
    // -1 and gets the TypeError below. If the conversion to UTF-8 itself fails, its own error is
    // kept.
    const char* text = type != nullptr ? PyUnicode_AsUTF8(type) : nullptr;
    int signature = text != nullptr ? findSignature(text) : -1;
    if (signature < 0) {
        if (!PyErr_Occurred())
            PyErr_Format(PyExc_TypeError, "%R is not an operation with an input signature", operation.get());
        return nullptr;
    }
    // The pointer goes into the constant table, not into the operation, so it stays valid after
    // the operation's reference is dropped. nextLine also subtracts the table's start from it to
    // get the index back.
    return &kSignatures[signature];
}

inline PyObject* pyOperation(PyObject* node, PyObject*) { return operationOf(node).release(); }

// True when an input socket is a "Float List"; -1 with the error set.
inline int generatesList(PyObject* node) {
    // The answer comes from the sockets that exist now, not from the useList properties, so it
    // means something only once the input sockets have been made.
    kv::Ref inputs = kv::Ref::steal(PyObject_GetAttr(node, names::inputs.get()));
    kv::Ref sockets = inputs ? kv::Ref::steal(PyObject_GetIter(inputs.get())) : kv::Ref();
    if (!sockets) return -1;
    while (kv::Ref socket = kv::Ref::steal(PyIter_Next(sockets.get()))) {
        kv::Ref dataType = kv::Ref::steal(PyObject_GetAttr(socket.get(), names::dataType.get()));
        if (!dataType) return -1;
        // The comparison gives 1, 0 or -1. Both 1 and -1 end the loop: the first list socket
        // settles the answer, and an error is passed on as -1.
        int isList = PyObject_RichCompareBool(dataType.get(), names::floatList.get(), Py_EQ);
        if (isList != 0) return isList;
    }
    // PyIter_Next returns null at the end of the sockets and also on failure, so only the error
    // indicator tells "no list found" from "could not look".
    return PyErr_Occurred() ? -1 : 0;
}

inline PyObject* pyGeneratesList(PyObject* node, PyObject*) {
    int result = generatesList(node);
    return result < 0 ? nullptr : PyBool_FromLong(result);
}

inline PyObject* pyCreate(PyObject* node, PyObject*) {
    const InputSignature* signature = signatureOf(node);
    if (signature == nullptr) return nullptr;
    kv::Ref effect = kv::Ref::steal(PyObject_CallNoArgs(vectorization::effectClass.get()));
    kv::Ref used = kv::Ref::steal(PyList_New(0));
    if (!effect || !used) return nullptr;
    // Stops at count, because a one-input signature leaves the second array entry with null texts.
    for (int i = 0; i < signature->count; ++i) {
        const Input& input = signature->inputs[i];
        kv::Ref property = kv::Ref::steal(PyUnicode_InternFromString(input.property));
        kv::Ref useList = property ? kv::Ref::steal(PyObject_GetAttr(node, property.get())) : kv::Ref();
        if (!useList) return nullptr;
        kv::Ref socket = kv::newInputGroup(node, useList.get(), {"Float", input.name, input.identifier},
                                           {"Float List", input.name, input.identifier});
        if (!socket) return nullptr;
        // Tells the effect which property governs which socket. The same property name goes into
        // `used`, which later ties the output to all the inputs.
        kv::Ref noted = kv::Ref::steal(PyObject_CallMethodObjArgs(effect.get(), names::input.get(), node,
                                                                  property.get(), socket.get(), nullptr));
        if (!noted || PyList_Append(used.get(), property.get()) < 0) return nullptr;
    }
    // Asked only after the loop, since it reads the input sockets just made. One list input is
    // enough to make the result a list.
    int list = generatesList(node);
    if (list < 0) return nullptr;
    if (!kv::newOutputGroup(node, list ? Py_True : Py_False, {"Float", "Result", "result"},
                            {"Float List", "Result", "result"}))
        return nullptr;
    kv::Ref outputs = kv::Ref::steal(PyObject_GetAttr(node, names::outputs.get()));
    kv::Ref result = outputs ? kv::Ref::steal(PySequence_GetItem(outputs.get(), 0)) : kv::Ref();
    kv::Ref groups = kv::Ref::steal(PyList_New(1));
    if (!result || !groups) return nullptr;
    // PyList_SET_ITEM takes over the reference, so `used` gives its own up. For the type "A_B" the
    // nested list is [["useListA", "useListB"]].
    PyList_SET_ITEM(groups.get(), 0, used.release());
    kv::Ref noted = kv::Ref::steal(PyObject_CallMethodObjArgs(effect.get(), names::output.get(), node,
                                                              groups.get(), result.get(), nullptr));
    if (!noted) return nullptr;
    return PyObject_CallMethodObjArgs(node, names::newSocketEffect.get(), effect.get(), nullptr);
}

inline PyObject* pyDraw(PyObject* node, PyObject* layout) {
    if (!kv::drawProperty(layout, node, names::operation.get(), {{"text", ""}})) return nullptr;
    return kv::drawErrorLabel(node, layout) ? kv::newNone() : nullptr;
}


inline PyObject* pyDrawLabel(PyObject* node, PyObject*) {
    kv::Ref operation = operationOf(node);
    return operation ? PyObject_GetAttr(operation.get(), names::label.get()) : nullptr;
}

inline PyObject* pyGetUsedModules(PyObject*, PyObject*) { return Py_BuildValue("[s]", "math"); }

// A step holds the line to give next and, in list mode, the signature read before the first line.
inline constexpr int kLinesPerSignature = 8;
inline constexpr int kLastLine = kLinesPerSignature - 1;

inline PyObject* nextLine(PyObject* node, int& step) {
    int line = step % kLinesPerSignature;
    const InputSignature& signature = kSignatures[step / kLinesPerSignature];
    step = step + 1;
    switch (line) {
    case 0: {
        int list = generatesList(node);
        if (list < 0) return nullptr;
        if (list) {
            const InputSignature* used = signatureOf(node);
            if (used == nullptr) return nullptr;
            step = static_cast<int>(used - kSignatures.data()) * kLinesPerSignature + 1;
            return PyUnicode_FromString("try:");
        }
        step = kLastLine;
        kv::Ref operation = operationOf(node);
        PyObject* expression = operation && PyObject_TypeCheck(operation.get(), &operationType)
                                   ? asOperation(operation.get())->expression
                                   : nullptr;
        if (expression == nullptr || !PyUnicode_Check(expression)) {
            // When the lookup failed, its error is already set and `operation` is null; the check
            // keeps that error and keeps a null out of the %R format.
            if (!PyErr_Occurred())
                PyErr_Format(PyExc_TypeError, "%R has no single-value line", operation.get());
            return nullptr;
        }
        return Py_NewRef(expression);
    }
    default: return kv::guardedCallLine(line, signature.callLine);
    }
}

inline PyObject* pyGetExecutionCode(PyObject* node, PyObject*) { return kv::lazyLines(node, nextLine); }

inline PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<pyDraw>(), METH_O, nullptr},
    {"drawLabel", kv::method<pyDrawLabel>(), METH_NOARGS, nullptr},
    {"getUsedModules", kv::method<pyGetUsedModules>(), METH_NOARGS, nullptr},
    {"getExecutionCode", kv::method<pyGetExecutionCode>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The call lines in kSignatures read self._operation, so this name and those texts must change
// together.
inline PyMethodDef nodeComputed[] = {
    {"_operation", kv::method<pyOperation>(), METH_NOARGS, nullptr},
    {"generatesList", kv::method<pyGeneratesList>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace kalvor::float_ops
