/*
 * Returns the elements of a list in reverse order. getReverseFunction picks a variant by the
 * representation of the data type's default value: Python lists are copied and the copy turned
 * round, other lists are asked for their own `reversed`. `reverse` picks and calls in one step.
 * The held selection and variants are filled by startUp, which has to succeed first.
 */
#include "kalvor/algorithms/lists/reverse.hpp"

#include "kalvor/algorithms/lists/dispatch.hpp"
#include "kit/kit.hpp"

namespace kalvor::reverse {
namespace {

namespace la = list_algorithms;

la::Selection selection;

kv::Constant getSocketClass{kv::imported<kv::host::kSocketsInfo, "getSocketClass">};
kv::Constant reversedName{kv::intern<"reversed">};

la::Variants variants;

PyObject* getReverseFunction(PyObject* dataType) {
    return variants.select(selection, getSocketClass.get(), dataType);
}

PyObject* reverse_PythonList(PyObject* myList) {
    if (!la::checkPythonList("myList", myList)) return nullptr;
    if (myList == Py_None) return kv::raise(PyExc_TypeError, "'NoneType' object is not reversible");
    // The slice's upper bound is clipped to the list's length, so this is a shallow copy of the
    // whole list. Reversing in place then touches only the copy, and myList keeps its order.
    kv::Ref result = kv::Ref::steal(PyList_GetSlice(myList, 0, PY_SSIZE_T_MAX));
    if (!result || PyList_Reverse(result.get()) < 0) return nullptr;
    return result.release();
}

// Whatever has a `reversed` method is served, as it answers.
PyObject* reverse_ReversableList(PyObject* myList) {
    return PyObject_CallMethodNoArgs(myList, reversedName.get());
}

PyObject* reverse(PyObject* dataType, PyObject* myList) {
    if (!la::checkDataType(dataType)) return nullptr;
    kv::Ref function = kv::Ref::steal(getReverseFunction(dataType));
    if (!function) return nullptr;
    return PyObject_CallOneArg(function.get(), myList);
}

// ---- Python faces

PyObject* pyGetReverseFunction(PyObject*, PyObject* dataType) { return getReverseFunction(dataType); }
PyObject* pyReverse_PythonList(PyObject*, PyObject* myList) { return reverse_PythonList(myList); }
PyObject* pyReverse_ReversableList(PyObject*, PyObject* myList) { return reverse_ReversableList(myList); }

constexpr kv::Signature<2> reverseSignature{"reverse", {"dataType", "myList"}, 2};
constexpr auto pyReverse = la::pyBound<2, reverseSignature, reverse>;

// The METH_O entries take exactly one positional argument; only `reverse` accepts keywords.
PyMethodDef methods[] = {
    {"getReverseFunction", kv::method<pyGetReverseFunction>(), METH_O, nullptr},
    {"reverse", kv::method<pyReverse>(), la::kFastcall, kv::functionDoc<reverseSignature>},
    {"reverse_PythonList", kv::method<pyReverse_PythonList>(), METH_O, nullptr},
    {"reverse_ReversableList", kv::method<pyReverse_ReversableList>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// variants.keep looks the functions up on the module, so they have to be added before it runs.
bool startUp(PyObject* module) {
    return selection.bind() && reversedName.make() &&
           la::bindImports(module, {{"getSocketClass", &getSocketClass}}) &&
           PyModule_AddFunctions(module, methods) == 0 &&
           // typed lists and polygon lists share one variant: both reverse themselves
           variants.keep(module, "reverse_PythonList", "reverse_ReversableList", "reverse_ReversableList");
}

}  // namespace
}  // namespace kalvor::reverse

KV_MODULE(reverse, kalvor::reverse)
