// kalvor.nodes.number.range_remap: maps a number, or every number of a float list, from an input
// interval to an output interval. Single values run as generated lines; lists run natively.
#include "kalvor/nodes/number/range_remap.hpp"

#include "kalvor/data_structures/interpolation_core.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/math/number.hpp"
#include "kalvor/nodes/vectorization.hpp"
#include "kit/kit.hpp"

#include <algorithm>
#include <cstring>

namespace kalvor::range_remap {
namespace {

using core_lists::DoubleList;
using interpolation_core::InterpolationCoreObject;

// These three are bound in startUp. The list methods use them without testing for null.
core_lists::ListClass<double> doubleLists;
interpolation_core::CurveClass curves;
number::Ternary* clamp = nullptr;

kv::Constant clampInput{kv::intern<"clampInput">};
kv::Constant useInterpolation{kv::intern<"useInterpolation">};
kv::Constant useValueList{kv::intern<"useValueList">};
kv::Constant iterExecutionCodeSingle{kv::intern<"iterExecutionCode_Single">};

// The return value reports success and `out` carries the flag, so callers must test the result
// before they use the flag.
bool readFlag(PyObject* node, const kv::Constant& name, bool& out) {
    kv::Ref value = kv::Ref::steal(PyObject_GetAttr(node, name.get()));
    return value && kv::toTruth(value.get(), out);
}

// The Interpolation input exists only while both are on; useInterpolation is read first and
// clampInput only when it is on.
bool interpolates(PyObject* node, bool& out) {
    // Set first, because the flag is not written again when useInterpolation is off.
    out = false;
    bool interpolation = false;
    if (!readFlag(node, useInterpolation, interpolation)) return false;
    // True means "read without error", not "interpolates". With useInterpolation on and clampInput
    // off, this returns true and leaves `out` false.
    return !interpolation || readFlag(node, clampInput, out);
}

// Sockets

PyObject* pyCreate(PyObject* node, PyObject*) {
    kv::Ref listInput = kv::Ref::steal(PyObject_GetAttr(node, useValueList.get()));
    if (!listInput ||
        !kv::newInputGroup(node, listInput.get(), {"Float", "Value", "value"},
                           {"Float List", "Values", "values"}) ||
        !kv::newInput(node, "Float", "Input Min", "inMin", {{"value", 0}}) ||
        !kv::newInput(node, "Float", "Input Max", "inMax", {{"value", 1}}) ||
        !kv::newInput(node, "Float", "Output Min", "outMin", {{"value", 0}}) ||
        !kv::newInput(node, "Float", "Output Max", "outMax", {{"value", 1}}))
        return nullptr;
    // The socket's identifier is the variable name that the curved line and the interpolated call
    // use, and both need the same two flags as this socket.
    bool withCurve;
    if (!interpolates(node, withCurve)) return nullptr;
    if (withCurve && !kv::newInput(node, "Interpolation", "Interpolation", "interpolation",
                                   {{"defaultDrawType", "PROPERTY_ONLY"}}))
        return nullptr;
    // Read a second time, so the output group follows the property's value at this point and not
    // the one the input group was made from.
    kv::Ref listOutput = kv::Ref::steal(PyObject_GetAttr(node, useValueList.get()));
    if (!listOutput ||
        !kv::newOutputGroup(node, listOutput.get(), {"Float", "Value", "newValue"},
                            {"Float List", "Values", "newValues"}) ||
        !kalvor::vectorization::addEffect(node, "useValueList"))
        return nullptr;
    return kv::newNone();
}

// Panel

// Use Interpolation is shown inactive while clamping is off.
PyObject* pyDraw(PyObject* node, PyObject* layout) {
    kv::Ref column = kv::subLayout(layout, "column", {{"align", true}});
    if (!column || !kv::drawProperty(column.get(), node, clampInput.get())) return nullptr;
    kv::Ref inner = kv::subLayout(column.get(), "column", {{"align", true}});
    kv::Ref clamping = kv::Ref::steal(PyObject_GetAttr(node, clampInput.get()));
    // The flag is set on the inner column, so only Use Interpolation is greyed out and Clamp Input
    // stays as it is. An inactive property keeps its value, which is why interpolates() needs both
    // flags.
    if (!inner || !clamping || PyObject_SetAttrString(inner.get(), "active", clamping.get()) < 0 ||
        !kv::drawProperty(inner.get(), node, useInterpolation.get()))
        return nullptr;
    return kv::newNone();
}

// Lines. Properties are read while the caller iterates, each where it decides a line.

constexpr int kEnd = 99;

// The generated lines, whole.
constexpr char kEqualBounds[] = "if inMin == inMax: newValue = 0";
// The single form is an if/else: the equal-bounds line holds its own result, and the indented
// lines below form the else branch. The division by inMax - inMin is thus reached only when the
// bounds differ.
constexpr char kElse[] = "else:";
constexpr char kStraight[] =
    "    newValue = outMin + (value - inMin) / (inMax - inMin) * (outMax - outMin)";
// The test on inMin < inMax lets the interval run backwards: with inMin 10 and inMax 0, a value of
// 12 becomes min(max(12, 0), 10) = 10. The result goes into _value, so the input variable keeps
// its own value.
constexpr char kClamp[] =
    "    _value = min(max(value, inMin), inMax) if inMin < inMax else min(max(value, inMax), inMin)";
// Continues the line above. With the value 10 from that example the fraction is (10 - 10) / (0 -
// 10), which is zero, so the result is outMin.
constexpr char kClamped[] =
    "    newValue = outMin + (_value - inMin) / (inMax - inMin) * (outMax - outMin)";
// Since _value is already limited, the curve receives a fraction from 0 to 1. This is why
// interpolation depends on clamping.
constexpr char kCurved[] =
    "    newValue = outMin + interpolation((_value - inMin) / (inMax - inMin)) * (outMax - outMin)";
// The method names in these call lines must match the entries in nodeMethods, and the arguments
// must match the socket identifiers.
constexpr char kMultiple[] = "newValues = self.execute_Multiple(values, inMin, inMax, outMin, outMax)";
// The open bracket makes this and the next text one Python statement, so the two must be given
// directly one after the other.
constexpr char kInterpolatedCall[] = "newValues = self.execute_Multiple_Interpolated(";
constexpr char kInterpolatedArguments[] = "    values, inMin, inMax, outMin, outMax, interpolation)";

// Steps 0 and 1 are fixed, step 2 decides on clampInput and step 3 on useInterpolation. The
// straight form therefore has three lines, and the clamped and curved forms have four.
PyObject* nextSingleLine(PyObject* node, int& step) {
    bool flag = false;
    switch (step) {
    case 0:
        step = 1;
        return PyUnicode_FromString(kEqualBounds);
    case 1:
        step = 2;
        return PyUnicode_FromString(kElse);
    case 2:
        // The flag is read before the step changes, so a failed read leaves the step where it was.
        if (!readFlag(node, clampInput, flag)) return nullptr;
        step = flag ? 3 : kEnd;
        return PyUnicode_FromString(flag ? kClamp : kStraight);
    case 3:
        if (!readFlag(node, useInterpolation, flag)) return nullptr;
        step = kEnd;
        return PyUnicode_FromString(flag ? kCurved : kClamped);
    default:
        // Null without an error marks the end of the lines. kEnd lands here, as no case uses that
        // number.
        return nullptr;
    }
}

// clampInput changes the text only together with useInterpolation. Without a curve the same call
// is given either way, and execute_Multiple reads clampInput itself when it runs.
PyObject* nextListLine(PyObject* node, int& step) {
    bool withCurve = false;
    switch (step) {
    case 0:
        if (!interpolates(node, withCurve)) return nullptr;
        step = withCurve ? 1 : kEnd;
        return PyUnicode_FromString(withCurve ? kInterpolatedCall : kMultiple);
    case 1:
        step = kEnd;
        return PyUnicode_FromString(kInterpolatedArguments);
    default:
        return nullptr;
    }
}

PyObject* pyIterExecutionCode_Single(PyObject* node, PyObject*) {
    return kv::lazyLines(node, nextSingleLine);
}

// getExecutionCode: on the first line it reads useValueList and then hands out the list lines or
// the lines of the node's own iterExecutionCode_Single, which a subclass may replace.
struct ExecutionLines {
    // Begins with `node` set and `lines` null. The first request empties `node` and fills `lines`;
    // when both are null the iterator is finished.
    PyObject_HEAD
    PyObject* node;   // until the first line is asked for
    PyObject* lines;  // after it
};

ExecutionLines* asLines(PyObject* self) { return reinterpret_cast<ExecutionLines*>(self); }

kv::Ref chooseLines(PyObject* node) {
    bool list;
    if (!readFlag(node, useValueList, list)) return kv::Ref();
    if (list) return kv::Ref::steal(kv::lazyLines(node, nextListLine));
    kv::Ref single = kv::Ref::steal(PyObject_CallMethodNoArgs(node, iterExecutionCodeSingle.get()));
    // A replaced iterExecutionCode_Single may return any iterable, such as a list, so an iterator
    // is taken from whatever it returns.
    return single ? kv::Ref::steal(PyObject_GetIter(single.get())) : kv::Ref();
}

PyObject* nextExecutionLine(PyObject* self) {
    ExecutionLines* lines = asLines(self);
    if (lines->lines == nullptr) {
        if (lines->node == nullptr) return nullptr;
        // The node is taken out before chooseLines runs Python code. If that code asks this
        // iterator for a line, it finds both fields null and gets the end. After a failed choice
        // the iterator likewise stays finished and does not choose again.
        kv::Ref node = kv::Ref::steal(std::exchange(lines->node, nullptr));
        kv::Ref chosen = chooseLines(node.get());
        if (!chosen) return nullptr;
        Py_XSETREF(lines->lines, chosen.release());
    }
    kv::Ref inner = kv::Ref::borrow(lines->lines);  // the inner step may clear this iterator
    return PyIter_Next(inner.get());
}

// Both fields can lead back to this iterator, for instance when the node stores it, so the
// collector must see both to free such a cycle.
int traverseExecutionLines(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(asLines(self)->node);
    Py_VISIT(asLines(self)->lines);
    return 0;
}

int clearExecutionLines(PyObject* self) {
    Py_CLEAR(asLines(self)->node);
    Py_CLEAR(asLines(self)->lines);
    return 0;
}

void releaseExecutionLines(PyObject* self) {
    // Taken off the collector's list first, so that no collection visits the object while its
    // fields are being released.
    PyObject_GC_UnTrack(self);
    clearExecutionLines(self);
    PyObject_GC_Del(self);
}

PyTypeObject executionLinesType = [] {
    // A type with the HAVE_GC flag must supply a traverse function, and its objects must be made
    // and freed with the PyObject_GC functions, as is done here.
    PyTypeObject type = kv::makeType(kv::qualified<kModule, "ExecutionLines">, sizeof(ExecutionLines),
                                     Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC);
    type.tp_iter = PyObject_SelfIter;
    type.tp_iternext = kv::slot<nextExecutionLine>();
    type.tp_traverse = kv::slot<traverseExecutionLines>();
    type.tp_clear = kv::slot<clearExecutionLines>();
    type.tp_dealloc = kv::slot<releaseExecutionLines>();
    return type;
}();

PyObject* pyGetExecutionCode(PyObject* node, PyObject*) {
    ExecutionLines* lines = PyObject_GC_New(ExecutionLines, &executionLinesType);
    if (lines == nullptr) return nullptr;
    // Both fields are set before tracking begins, because PyObject_GC_New leaves them
    // uninitialised and the collector may visit a tracked object at any allocation.
    lines->node = Py_NewRef(node);
    lines->lines = nullptr;
    PyObject_GC_Track(lines);
    return reinterpret_cast<PyObject*>(lines);
}

// List methods

struct Bounds {
    double inMin, inMax, outMin, outMax;
};

// The arguments after `values`, converted in order.
bool toBounds(PyObject* const* given, Bounds& bounds) {
    // Stops at the first argument that fails and leaves the later bounds unset, so `bounds` may be
    // used only after a true result.
    return kv::toDouble(given[0], bounds.inMin) && kv::toDouble(given[1], bounds.inMax) &&
           kv::toDouble(given[2], bounds.outMin) && kv::toDouble(given[3], bounds.outMax);
}

// A new list of `length` zeros: what equal input bounds give.
PyObject* zeros(Py_ssize_t length) {
    DoubleList* result = doubleLists.create(length);
    // The fill is explicit, so the zeros do not depend on what a new list contains. A failed
    // creation passes through as null.
    if (result != nullptr) std::fill_n(result->data, result->length, 0.0);
    return reinterpret_cast<PyObject*>(result);
}

// A new list as long as `values`. Making it can run a collection, and a finaliser can resize
// `values`.
kv::Ref resultFor(DoubleList* values) {
    // The length is noted before the allocation and compared afterwards. Callers go on to read
    // that many elements of `values`, and a list that had shrunk would be read past its end.
    Py_ssize_t length = values->length;
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(doubleLists.create(length)));
    if (created && values->length != length) {
        PyErr_SetString(PyExc_RuntimeError, "values changed size during the remap");
        return kv::Ref();
    }
    return created;
}

constexpr kv::Signature<5> multipleSignature{
    "execute_Multiple", {"values", "inMin", "inMax", "outMin", "outMax"}, 5};

PyObject* pyExecute_Multiple(PyObject* node, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 5> given;
    if (!multipleSignature.bind(args, nargs, kwnames, given)) return nullptr;
    DoubleList* values = doubleLists.argument(given[0], "values");
    Bounds b;
    if (values == nullptr || !toBounds(given.data() + 1, b)) return nullptr;
    // Matches the generated line for equal bounds: the result is 0, not outMin, and the division
    // below is never reached with a zero width.
    if (b.inMin == b.inMax) return zeros(values->length);
    // Reading the property can run Python code: done before the input's buffer is taken.
    bool clamped;
    if (!readFlag(node, clampInput, clamped)) return nullptr;
    // Taken after the bounds and the property have been read, since converting an argument can
    // also run Python code that changes the list.
    Py_ssize_t length = values->length;
    kv::Ref created = resultFor(values);
    if (!created) return nullptr;
    double* out = reinterpret_cast<DoubleList*>(created.get())->data;
    // The buffer pointer is taken only after the result exists, because a finaliser run during
    // that allocation could have moved the buffer.
    const double* in = values->data;
    // Computed once for the whole list. From 0..10 to 100..200 the factor is 10, so 2.5 becomes
    // (2.5 - 0) * 10 + 100 = 125.
    const double factor = (b.outMax - b.outMin) / (b.inMax - b.inMin);
    if (clamped)
        for (Py_ssize_t i = 0; i < length; ++i)
            out[i] = (clamp(in[i], b.inMin, b.inMax) - b.inMin) * factor + b.outMin;
    else
        for (Py_ssize_t i = 0; i < length; ++i) out[i] = (in[i] - b.inMin) * factor + b.outMin;
    return created.release();
}

constexpr kv::Signature<6> interpolatedSignature{
    "execute_Multiple_Interpolated", {"values", "inMin", "inMax", "outMin", "outMax", "interpolation"}, 6};

// The curve may be Python code that resizes `values`: the values are copied into the result first
// and transformed there. The result is reachable from nowhere else until it is returned.
PyObject* pyExecute_Multiple_Interpolated(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames) {
    std::array<PyObject*, 6> given;
    if (!interpolatedSignature.bind(args, nargs, kwnames, given)) return nullptr;
    DoubleList* values = doubleLists.argument(given[0], "values");
    Bounds b;
    if (values == nullptr || !toBounds(given.data() + 1, b)) return nullptr;
    // Tested before the equal-bounds shortcut, so a wrong interpolation argument raises an error
    // even when the curve would not be used.
    if (!curves.check(given[5])) return kv::raiseArgumentType("interpolation", curves.type, given[5]);
    auto* curve = reinterpret_cast<InterpolationCoreObject*>(given[5]);
    if (b.inMin == b.inMax) return zeros(values->length);
    Py_ssize_t length = values->length;
    kv::Ref created = resultFor(values);
    if (!created) return nullptr;
    double* out = reinterpret_cast<DoubleList*>(created.get())->data;
    // An empty list skips the copy, because memcpy must not be given a null pointer even for zero
    // bytes.
    if (length > 0) std::memcpy(out, values->data, static_cast<std::size_t>(length) * sizeof(double));
    // The scaling is split in two because the curve works on the fraction in between. From 0..10
    // to 0..100, 2.5 gives t = 0.25; a curve that returns 0.1 for it gives 0.1 * 100 + 0 = 10.
    const double factor1 = 1.0 / (b.inMax - b.inMin);
    const double factor2 = b.outMax - b.outMin;
    for (Py_ssize_t i = 0; i < length; ++i) {
        // Reads the copied value from the result and overwrites it in the next line, so `values`
        // is not touched again once the curve starts running.
        double t = (clamp(out[i], b.inMin, b.inMax) - b.inMin) * factor1;
        out[i] = curve->evaluate(t) * factor2 + b.outMin;
    }
    return created.release();
}

// The generated lines call the two execute methods by these names, and chooseLines looks up
// iterExecutionCode_Single by name, so none of them can be renamed here alone.
PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<pyDraw>(), METH_O, nullptr},
    {"getExecutionCode", kv::method<pyGetExecutionCode>(), METH_NOARGS, nullptr},
    {"iterExecutionCode_Single", kv::method<pyIterExecutionCode_Single>(), METH_NOARGS, nullptr},
    {"execute_Multiple", kv::method<pyExecute_Multiple>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<multipleSignature>},
    {"execute_Multiple_Interpolated", kv::method<pyExecute_Multiple_Interpolated>(),
     METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<interpolatedSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (!kv::makeConstants({&clampInput, &useInterpolation, &useValueList, &iterExecutionCodeSingle}))
        return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling interpolationCore(interpolation_core::kModule);
    kv::Sibling numbers(number::kModule);
    // A failed step ends startUp before the class is published, so the methods are not offered
    // with unbound lists, curves or clamp function.
    if (!doubleLists.bind(coreLists, "DoubleList") || !curves.bind(interpolationCore) ||
        !numbers.function<number::Ternary>("clamp", clamp) || !kalvor::vectorization::bind())
        return false;
    // The type must be made ready before pyGetExecutionCode creates its first object from it. It
    // is used internally and is not published in the module here.
    if (PyType_Ready(&executionLinesType) < 0) return false;
    // All three properties update the sockets when changed: useValueList switches between value
    // and list sockets, and the other two together decide whether the Interpolation input exists.
    return kv::publishNodeClass(
        module, {.name = "RangeRemapNode",
                 .label = "Range Remap",
                 .attributes = {{"bl_width_default", 170}},
                 .properties = {{"clampInput",
                                 "BoolProperty",
                                 {{"name", "Clamp Input"},
                                  {"default", true},
                                  {"description", "The input will be between Input Min and Input Max"},
                                  {"update", kv::NodeValue::updateSockets()}}},
                                {"useInterpolation",
                                 "BoolProperty",
                                 {{"name", "Use Interpolation"},
                                  {"default", false},
                                  {"description",
                                   "Don't use the normal linear interpolation between Min and Max "
                                   "(only available when clamp is turned on)"},
                                  {"update", kv::NodeValue::updateSockets()}}},
                                {"useValueList",
                                 "BoolProperty",
                                 {{"default", false}, {"update", kv::NodeValue::updateSockets()}}}},
                 .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::range_remap

KV_MODULE(range_remap, kalvor::range_remap)
