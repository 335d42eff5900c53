// kalvor.nodes.number.scalar_range: arithmetic progressions as typed lists, integer or float.
#include "kalvor/nodes/number/scalar_range.hpp"

#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kit/kit.hpp"

#include <algorithm>
#include <cstdint>

namespace kalvor::scalar_range {
namespace {

using core_lists::DoubleList;
using core_lists::LongLongList;

// Builds the list start, start + step, start + 2 * step and so on, as 64-bit integers or as
// doubles, according to the node's dataType property. create lays out sockets that fit the
// property, getExecutionFunctionName turns the same property into the name of an execute method,
// and that method fills a newly created list. startUp makes the constants and binds the two list
// classes before it publishes the node class, and the node's methods rely on that order. Apart
// from these module-wide objects the functions share no state.
core_lists::ListClass<long long> longLongLists;
core_lists::ListClass<double> doubleLists;

kv::Constant dataType{kv::intern<"dataType">};
kv::Constant integer{kv::intern<"Integer">};
kv::Constant real{kv::intern<"Float">};
// Resolved by import, not interned like the names above, so startUp makes it with a separate call.
kv::Constant toListDataType{kv::imported<kv::host::kSocketsInfo, "toListDataType">};

// The node's dataType as text for a socket call; `held` keeps the text alive.
const char* readDataType(PyObject* node, kv::Ref& held) {
    // PyUnicode_AsUTF8 returns a pointer into the str object itself, so the object goes into the
    // caller's `held` first. A caller must be done with one text before it reads the next into the
    // same `held`.
    held = kv::Ref::steal(PyObject_GetAttr(node, dataType.get()));
    if (!held) return nullptr;
    if (!PyUnicode_Check(held.get())) {
        PyErr_Format(PyExc_TypeError, "dataType must be a str, not %.200s", Py_TYPE(held.get())->tp_name);
        return nullptr;
    }
    // Null here also means failure with the error set, for example for a str with a lone
    // surrogate, which has no UTF-8 form.
    return PyUnicode_AsUTF8(held.get());
}

// Maps the single type to its list type through toListDataType. `held` ends up owning the mapped
// name, since that is the object the returned text points into.
const char* readListDataType(PyObject* node, kv::Ref& held) {
    kv::Ref single = kv::Ref::steal(PyObject_GetAttr(node, dataType.get()));
    if (!single) return nullptr;
    held = kv::Ref::steal(PyObject_CallOneArg(toListDataType.get(), single.get()));
    if (!held) return nullptr;
    if (!PyUnicode_Check(held.get())) {
        PyErr_Format(PyExc_TypeError, "toListDataType() must give a str, not %.200s",
                     Py_TYPE(held.get())->tp_name);
        return nullptr;
    }
    return PyUnicode_AsUTF8(held.get());
}

// dataType is read afresh for each socket.
PyObject* pyCreate(PyObject* node, PyObject*) {
    // Amount has to be input 0 and Start input 1, because pyDrawLabel finds Start by its index.
    if (!kv::newInput(node, "Integer", "Amount", "amount", {{"value", 5}})) return nullptr;
    kv::Ref held;
    const char* type = readDataType(node, held);
    if (type == nullptr || !kv::newInput(node, type, "Start", "start")) return nullptr;
    type = readDataType(node, held);
    if (type == nullptr || !kv::newInput(node, type, "Step", "step", {{"value", 1}})) return nullptr;
    type = readListDataType(node, held);
    if (type == nullptr || !kv::newOutput(node, type, "List", "list")) return nullptr;
    return kv::newNone();
}

// The Start socket's data type, so the label follows the sockets the node has.
PyObject* pyDrawLabel(PyObject* node, PyObject*) {
    kv::Ref inputs = kv::Ref::steal(PyObject_GetAttrString(node, "inputs"));
    // Each lookup runs only if the one before it succeeded, so a failure at any stage leaves
    // `type` null for the one test below.
    kv::Ref start = inputs ? kv::Ref::steal(PySequence_GetItem(inputs.get(), 1)) : kv::Ref();
    kv::Ref type = start ? kv::Ref::steal(PyObject_GetAttrString(start.get(), "dataType")) : kv::Ref();
    kv::Ref suffix = kv::Ref::steal(PyUnicode_FromString(" Range"));
    if (!type || !suffix) return nullptr;
    return PyNumber_Add(type.get(), suffix.get());
}

// The names returned here must match entries of nodeMethods. A dataType that is neither "Integer"
// nor "Float" gives None. The comparison can fail with -1, which would count as true, so it is
// tested for an error first.
PyObject* pyGetExecutionFunctionName(PyObject* node, PyObject*) {
    kv::Ref type = kv::Ref::steal(PyObject_GetAttr(node, dataType.get()));
    if (!type) return nullptr;
    int isInteger = PyObject_RichCompareBool(type.get(), integer.get(), Py_EQ);
    if (isInteger < 0) return nullptr;
    if (isInteger) return PyUnicode_FromString("execute_IntegerRange");
    int isFloat = PyObject_RichCompareBool(type.get(), real.get(), Py_EQ);
    if (isFloat < 0) return nullptr;
    if (isFloat) return PyUnicode_FromString("execute_FloatRange");
    return kv::newNone();
}

// With equal sizes the casts from amount to Py_ssize_t below cannot truncate; a build with a
// narrower Py_ssize_t stops here.
static_assert(sizeof(Py_ssize_t) == sizeof(std::int64_t), "list lengths hold any 64-bit amount");

constexpr kv::Signature<3> integerSignature{"execute_IntegerRange", {"amount", "start", "step"}, 3};
constexpr kv::Signature<3> floatSignature{"execute_FloatRange", {"amount", "start", "step"}, 3};

// Wraps modulo 2^64 as two's complement: the arithmetic is done unsigned, where it is defined.
PyObject* pyExecute_IntegerRange(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    std::int64_t amount, start, step;
    // The order of the tests matters: `given` has no initial value and may be read only after bind
    // has filled it.
    if (!integerSignature.bind(args, nargs, kwnames, given) || !kv::toInt64(given[0], amount) ||
        !kv::toInt64(given[1], start) || !kv::toInt64(given[2], step))
        return nullptr;
    // A negative amount is clamped to 0 and gives an empty list, not an error.
    LongLongList* result = longLongLists.create(static_cast<Py_ssize_t>(std::max<std::int64_t>(amount, 0)));
    if (result == nullptr) return nullptr;
    const auto first = static_cast<std::uint64_t>(start);
    const auto increment = static_cast<std::uint64_t>(step);
    // With start 5 and step -2 the increment is 2^64 - 2; at i = 3 the sum wraps to 2^64 - 1,
    // which is stored as -1.
    for (Py_ssize_t i = 0; i < result->length; ++i)
        result->data[i] = static_cast<long long>(first + static_cast<std::uint64_t>(i) * increment);
    return reinterpret_cast<PyObject*>(result);
}

// Each element from its own index, with no running sum; the build never fuses the two operations.
PyObject* pyExecute_FloatRange(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    std::int64_t amount;
    double start, step;
    if (!floatSignature.bind(args, nargs, kwnames, given) || !kv::toInt64(given[0], amount) ||
        !kv::toDouble(given[1], start) || !kv::toDouble(given[2], step))
        return nullptr;
    DoubleList* result = doubleLists.create(static_cast<Py_ssize_t>(std::max<std::int64_t>(amount, 0)));
    if (result == nullptr) return nullptr;
    // Start 0.5 and step 0.25 give 1.25 at i = 3. The rounding error of one element is not carried
    // into the next. Should step be infinite, element 0 is NaN, since 0 times infinity is.
    for (Py_ssize_t i = 0; i < result->length; ++i) result->data[i] = static_cast<double>(i) * step + start;
    return reinterpret_cast<PyObject*>(result);
}

PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"drawLabel", kv::method<pyDrawLabel>(), METH_NOARGS, nullptr},
    {"getExecutionFunctionName", kv::method<pyGetExecutionFunctionName>(), METH_NOARGS, nullptr},
    {"execute_IntegerRange", kv::method<pyExecute_IntegerRange>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<integerSignature>},
    {"execute_FloatRange", kv::method<pyExecute_FloatRange>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<floatSignature>},
    {nullptr, nullptr, 0, nullptr},
};

// [("Float Range", {"dataType": "'Float'"}), ("Integer Range", {"dataType": "'Integer'"})]: the
// settings are source text, the repr of each value.
kv::Ref makeSearchTags() {
    kv::Ref tags = kv::Ref::steal(PyList_New(0));
    if (!tags) return tags;
    for (const kv::Constant* type : {&real, &integer}) {
        // The repr carries its own quotes, so the setting evaluates to a string and not to a
        // variable called Float.
        kv::Ref source = kv::Ref::steal(PyObject_Repr(type->get()));
        kv::Ref settings = kv::Ref::steal(PyDict_New());
        if (!source || !settings || PyDict_SetItem(settings.get(), dataType.get(), source.get()) < 0)
            return kv::Ref();
        kv::Ref text = kv::Ref::steal(PyUnicode_FromFormat("%U Range", type->get()));
        kv::Ref tag = text ? kv::Ref::steal(PyTuple_Pack(2, text.get(), settings.get())) : kv::Ref();
        if (!tag || PyList_Append(tags.get(), tag.get()) < 0) return kv::Ref();
    }
    return tags;
}

bool startUp(PyObject* module) {
    // The names come first because makeSearchTags below reads all three of them.
    if (!kv::makeConstants({&dataType, &integer, &real})) return false;
    kv::Sibling coreLists(core_lists::kModule);
    if (!longLongLists.bind(coreLists, "LongLongList") || !doubleLists.bind(coreLists, "DoubleList") ||
        !toListDataType.make())
        return false;
    // This local reference keeps the list alive while the class is published from the bare
    // pointer.
    kv::Ref searchTags = makeSearchTags();
    if (!searchTags) return false;
    return kv::publishNodeClass(
        module, {.name = "ScalarRangeNode",
                 .label = "Scalar Range",
                 .attributes = {{"dynamicLabelType", "ALWAYS"},
                                {"onlySearchTags", true},
                                {"searchTags", searchTags.get()}},
                 .properties = {{"dataType",
                                 "StringProperty",
                                 {{"default", "Float"}, {"update", kv::NodeValue::updateSockets()}}}},
                 .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::scalar_range

KV_MODULE(scalar_range, kalvor::scalar_range)
