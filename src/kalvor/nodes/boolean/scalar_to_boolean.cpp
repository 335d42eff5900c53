// kalvor.nodes.boolean.scalar_to_boolean: a number, or every number of a float list, is true when
// it is not equal to zero (NaN included).
#include "kalvor/nodes/boolean/scalar_to_boolean.hpp"

#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/nodes/vectorization.hpp"
#include "kit/kit.hpp"

namespace kalvor::scalar_to_boolean {
namespace {

using core_lists::BooleanList;
using core_lists::DoubleList;

// Both wrappers stay unbound until startUp ties them to DoubleList and BooleanList. The conversion
// checks its argument against the first and builds its result through the second.
core_lists::ListClass<double> doubleLists;
core_lists::ListClass<std::int8_t> booleanLists;

kv::Constant useList{kv::intern<"useList">};

// The last name of each triple is the one that getExecutionCode writes into its code strings, so a
// rename here must be repeated there.
PyObject* pyCreate(PyObject* node, PyObject*) {
    kv::Ref listInput = kv::Ref::steal(PyObject_GetAttr(node, useList.get()));
    if (!listInput || !kv::newInputGroup(node, listInput.get(), {"Float", "Number", "number"},
                                         {"Float List", "Numbers", "numbers"}))
        return nullptr;
    kv::Ref listOutput = kv::Ref::steal(PyObject_GetAttr(node, useList.get()));
    if (!listOutput ||
        !kv::newOutputGroup(node, listOutput.get(), {"Boolean", "Boolean", "boolean"},
                            {"Boolean List", "Booleans", "booleans"}) ||
        !vectorization::addEffect(node, "useList"))
        return nullptr;
    return kv::newNone();
}

// Returns the statement for the sockets that create made under the same toggle: the list form
// calls this node's own method, the single form uses Python's bool.
PyObject* pyGetExecutionCode(PyObject* node, PyObject*) {
    kv::Ref value = kv::Ref::steal(PyObject_GetAttr(node, useList.get()));
    bool list;
    if (!value || !kv::toTruth(value.get(), list)) return nullptr;
    return PyUnicode_FromString(list ? "booleans = self.convertToBooleanList(numbers)"
                                     : "boolean = bool(number)");
}

// Negative zero equals zero and gives 0, while NaN differs from everything and gives 1: {0.0,
// -0.0, 0.5, NaN} becomes {0, 0, 1, 1}. Both arrays must hold length items; a length of 0 writes
// nothing.
void convert(const double* numbers, std::int8_t* booleans, Py_ssize_t length) {
    for (Py_ssize_t i = 0; i < length; ++i) booleans[i] = numbers[i] != 0.0;
}

constexpr kv::Signature<1> convertSignature{"convertToBooleanList", {"inList"}, 1};

PyObject* pyConvertToBooleanList(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 1> given;
    if (!convertSignature.bind(args, nargs, kwnames, given)) return nullptr;
    if (!doubleLists.check(given[0])) return kv::raiseArgumentType("inList", doubleLists.type, given[0]);
    auto* numbers = reinterpret_cast<DoubleList*>(given[0]);
    Py_ssize_t length = numbers->length;
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(booleanLists.create(length)));
    if (!created) return nullptr;
    // The result was sized from the length read before it was created. If the input has another
    // length by now, the loop could read past its end, so the call raises instead. The data
    // pointer is read only after this test.
    if (numbers->length != length)
        return kv::raise(PyExc_RuntimeError, "inList changed size during the conversion");
    convert(numbers->data, reinterpret_cast<BooleanList*>(created.get())->data, length);
    return created.release();
}

PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"getExecutionCode", kv::method<pyGetExecutionCode>(), METH_NOARGS, nullptr},
    {"convertToBooleanList", kv::method<pyConvertToBooleanList>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<convertSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    // Each step returns false on failure, and the node class is published last, so its methods are
    // reachable only once the constants and list classes they use are in place.
    if (!kv::makeConstants({&useList})) return false;
    kv::Sibling coreLists(core_lists::kModule);
    if (!doubleLists.bind(coreLists, "DoubleList") || !booleanLists.bind(coreLists, "BooleanList") ||
        !vectorization::bind())
        return false;
    return kv::publishNodeClass(
        module, {.name = "ScalarToBooleanNode",
                 .label = "Scalar to Boolean",
                 .properties = {{"useList", "BoolProperty", {{"update", kv::NodeValue::updateSockets()}}}},
                 .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::scalar_to_boolean

KV_MODULE(scalar_to_boolean, kalvor::scalar_to_boolean)
