// Node classes built with the kit's node-class helper, one per execution form, published into a
// module object the test hands over.
#include "kvtest.hpp"

namespace kvtest {
namespace {

// Both constants are filled by makeConstants in publishTestNodes; isModeTwo and modeLabel read
// them through get() and so depend on that call having come first.
kv::Constant modeName{kv::intern<"mode">};
kv::Constant one{kv::intern<"ONE">};

// Returns false both for mode ONE and for a failed attribute read or comparison, so each caller
// has to ask PyErr_Occurred before it trusts the answer.
bool isModeTwo(PyObject* node) {
    kv::Ref mode = kv::Ref::steal(PyObject_GetAttr(node, modeName.get()));
    if (!mode) return false;
    int equal = PyObject_RichCompareBool(mode.get(), one.get(), Py_EQ);
    // RichCompareBool gives 1 for equal, 0 for different and -1 for an error. Only 0 means mode
    // TWO, so any value other than "ONE" counts as TWO.
    return equal == 0;
}

// Input "a" always; input "b" (an Integer starting at 3, limited to 0..5) only in mode TWO.
PyObject* modeCreate(PyObject* node, PyObject*) {
    kv::Ref a = kv::newInput(node, "Float", "A", "a");
    if (!a) return nullptr;
    // The input "a" is added before the mode is read, which keeps it the first socket in both
    // modes and the first argument of either execute method.
    bool two = isModeTwo(node);
    if (PyErr_Occurred()) return nullptr;
    if (two) {
        // The start value 3 lies inside the range set right after it. A failure of either step
        // ends the creation with the exception left in place.
        kv::Ref b = kv::newInput(node, "Integer", "B", "b", {{"value", 3}});
        if (!b || !kv::setRange(b.get(), 0, 5)) return nullptr;
    }
    if (!kv::newOutput(node, "Float", "Result", "result")) return nullptr;
    return kv::newNone();
}

// The name must match an entry of modeMethods and fit the sockets modeCreate made: execute_One
// takes "a" alone, execute_Two takes "a" and "b".
PyObject* modeFunctionName(PyObject* node, PyObject*) {
    bool two = isModeTwo(node);
    if (PyErr_Occurred()) return nullptr;
    return PyUnicode_FromString(two ? "execute_Two" : "execute_One");
}

PyObject* executeOne(PyObject*, PyObject* a) { return PyNumber_Negative(a); }

// METH_FASTCALL leaves the argument count to the function, so it is checked before args is read.
// With a = 1.5 and b = 3 the result is 4.5.
PyObject* executeTwo(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return kv::raise(PyExc_TypeError, "execute_Two() takes 2 arguments");
    return PyNumber_Multiply(args[0], args[1]);
}

// Hands back the object the method was called on, with a reference of its own, so a test can
// compare identities.
PyObject* whoAmI(PyObject* node, PyObject*) { return Py_NewRef(node); }

PyObject* inputCount(PyObject* node, PyObject*) {
    kv::Ref inputs = kv::Ref::steal(PyObject_GetAttrString(node, "inputs"));
    if (!inputs) return nullptr;
    // PyObject_Size reports failure as -1 with an exception set; that must become a null return
    // and not a Python integer of -1.
    Py_ssize_t count = PyObject_Size(inputs.get());
    return count < 0 ? nullptr : PyLong_FromSsize_t(count);
}

PyObject* modeLabel(PyObject* node, PyObject*) {
    kv::Ref mode = kv::Ref::steal(PyObject_GetAttr(node, modeName.get()));
    // %U needs a str object and inserts it as it is, so the label shows the stored identifier:
    // "Mode TWO" and not the item's display name "Two".
    return mode ? PyUnicode_FromFormat("Mode %U", mode.get()) : nullptr;
}

const PyMethodDef modeMethods[] = {
    {"create", kv::method<modeCreate>(), METH_NOARGS, nullptr},
    {"getExecutionFunctionName", kv::method<modeFunctionName>(), METH_NOARGS, nullptr},
    {"execute_One", kv::method<executeOne>(), METH_O, nullptr},
    {"execute_Two", kv::method<executeTwo>(), METH_FASTCALL, nullptr},
    {"whoAmI", kv::method<whoAmI>(), METH_NOARGS, nullptr},
    {"drawLabel", kv::method<modeLabel>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// These entries go to the helper's computed list and not to its methods, though inputCount has the
// same signature as a method without arguments.
const PyMethodDef modeComputed[] = {
    {"inputCount", kv::method<inputCount>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Shared by LinesNode and LazyNode, so a change to these sockets reaches both. The code lines of
// both nodes rely on the names "a" and "result".
PyObject* linesCreate(PyObject* node, PyObject*) {
    if (!kv::newInput(node, "Float", "A", "a", {{"value", 1.5}}) ||
        !kv::newInput(node, "Vector", "Direction", "direction", {{"value", kv::NodeValue::triple(1, 0, 0)}}) ||
        !kv::newInput(node, "Vector", "Scale", "scale", {{"value", kv::NodeValue::triple(0.5, 2.0, 1.0)}}) ||
        !kv::newOutput(node, "Float", "Result", "result"))
        return nullptr;
    return kv::newNone();
}

// The factor is a user-editable property: it reaches the line only through repr().
PyObject* linesCode(PyObject* node, PyObject*) {
    kv::Ref factor = kv::Ref::steal(PyObject_GetAttrString(node, "factor"));
    if (!factor) return nullptr;
    // %R puts the quotes in as well: the default factor gives the line result = math.floor(a) *
    // '2', which repeats a string. For a = 1.5 the floor is 1 and the result is '2'.
    return PyUnicode_FromFormat("result = math.floor(a) * %R", factor.get());
}

// The line built by linesCode uses the name math, so the two have to be changed together.
PyObject* linesModules(PyObject*, PyObject*) { return Py_BuildValue("[s]", "math"); }

const PyMethodDef linesMethods[] = {
    {"create", kv::method<linesCreate>(), METH_NOARGS, nullptr},
    {"getExecutionCode", kv::method<linesCode>(), METH_NOARGS, nullptr},
    {"getUsedModules", kv::method<linesModules>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// "result = a", then "result = result * 2" only if `double` is set when that line is reached.
PyObject* nextLazyLine(PyObject* node, int& step) {
    // The step advances before the case runs, so a call that ends in null is not repeated by the
    // next one. The counter belongs to the caller, and each call makes at most one line.
    switch (step++) {
    case 0: return PyUnicode_FromString("result = a");
    case 1: {
        // The property is read here and not at step 0, so a change made after the first line was
        // taken still counts. For a = 1.5 the result is 3.0 with it set and 1.5 without.
        kv::Ref twice = kv::Ref::steal(PyObject_GetAttrString(node, "double"));
        if (!twice) return nullptr;
        int truth = PyObject_IsTrue(twice.get());
        if (truth < 0) return nullptr;
        if (truth) return PyUnicode_FromString("result = result * 2");
        // Null with no exception set means that there are no more lines; the null returns above it
        // carry an exception and mean failure.
        return nullptr;
    }
    default: return nullptr;
    }
}

PyObject* lazyCode(PyObject* node, PyObject*) { return kv::lazyLines(node, nextLazyLine); }

const PyMethodDef lazyMethods[] = {
    {"create", kv::method<linesCreate>(), METH_NOARGS, nullptr},
    {"getExecutionCode", kv::method<lazyCode>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyObject* pairCreate(PyObject* node, PyObject*) {
    kv::Ref useList = kv::Ref::steal(PyObject_GetAttrString(node, "useList"));
    if (!useList) return nullptr;
    // The same useList value goes to the input group and to the output group below, so "value" and
    // "high" change their form together while "low" stays a Float.
    kv::Ref input = kv::newInputGroup(node, useList.get(), {"Float", "Value", "value", {{"value", 2}}},
                                      {"Float List", "Values", "values"});
    if (!input || !kv::newOutput(node, "Float", "Low", "low") ||
        !kv::newOutputGroup(node, useList.get(), {"Float", "High", "high"},
                            {"Float List", "Highs", "highs"}))
        return nullptr;
    return kv::newNone();
}

// Returns one item per output in the order pairCreate adds them, low and then high. Py_BuildValue
// takes a new reference for each O, so both items are the same object.
PyObject* pairExecute(PyObject*, PyObject* value) { return Py_BuildValue("(OO)", value, value); }

const PyMethodDef pairMethods[] = {
    {"create", kv::method<pairCreate>(), METH_NOARGS, nullptr},
    {"execute", kv::method<pairExecute>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyObject* publishTestNodes(PyObject*, PyObject* module) {
    // Must run before a ModeNode is used, because its methods read these constants without a
    // check.
    if (!kv::makeConstants({&modeName, &one})) return nullptr;
    // Each item is identifier, display name, description and number. The identifier "ONE" has to
    // equal the constant that isModeTwo compares with.
    kv::Ref items = kv::Ref::steal(Py_BuildValue("[(sssi)(sssi)]", "ONE", "One", "", 0, "TWO", "Two", "", 1));
    // The inner quotes are part of the value: the tag maps "mode" to the five characters 'TWO', a
    // Python literal in text form.
    kv::Ref tags = kv::Ref::steal(Py_BuildValue("[(s{s:s})]", "Mode Two", "mode", "'TWO'"));
    if (!items || !tags) return nullptr;
    // The specifications borrow items and tags through get(), so the two local references have to
    // live until the calls are done. The && chain stops at the first class that fails and leaves
    // its exception for the caller.
    bool published =
        kv::publishNodeClass(module, {.name = "ModeNode",
                                      .label = "Mode Node",
                                      .attributes = {{"dynamicLabelType", "ALWAYS"},
                                                     {"searchTags", tags.get()},
                                                     {"bl_width_default", 170}},
                                      .properties = {{"mode", "EnumProperty",
                                                      {{"name", "Mode"},
                                                       {"items", items.get()},
                                                       {"update", kv::NodeValue::updateSockets()}}},
                                                     {"flag", "BoolProperty",
                                                      {{"default", true},
                                                       {"update", kv::NodeValue::propertyChanged()}}}},
                                      .methods = modeMethods,
                                      .computed = modeComputed}) &&
        kv::publishNodeClass(module, {.name = "LinesNode",
                                      .label = "Lines Node",
                                      .properties = {{"factor", "StringProperty", {{"default", "2"}}}},
                                      .methods = linesMethods}) &&
        kv::publishNodeClass(module, {.name = "LazyNode",
                                      .label = "Lazy Node",
                                      .properties = {{"double", "BoolProperty"}},
                                      .methods = lazyMethods}) &&
        kv::publishNodeClass(module, {.name = "PairNode",
                                      .label = "Pair Node",
                                      .properties = {{"useList", "BoolProperty",
                                                      {{"update", kv::NodeValue::updateSockets()}}}},
                                      .methods = pairMethods});
    return published ? kv::newNone() : nullptr;
}

const PyMethodDef methods[] = {
    {"publishTestNodes", kv::method<publishTestNodes>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// This section uses no sibling module, and a false here would make startUp fail for the whole test
// module.
bool bind() { return true; }

Register section({"nodes", methods, bind});

}  // namespace
}  // namespace kvtest
