// kalvor.nodes.matrix.merge_matrices: one native pass over the list's buffer; only the product
// becomes a host object.
#include "kalvor/nodes/matrix/merge_matrices.hpp"

#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/math/conversion.hpp"
#include "kalvor/math/list_math.hpp"
#include "kit/kit.hpp"

namespace kalvor::merge_matrices {
namespace {

// Folds a list of matrices into a single product and returns it as one Python object. startUp
// binds the list class, the reducing function and the converter held in these globals, and execute
// calls them without a null test, so the class is published only after all three are bound.
core_lists::ListClass<Matrix4> matrixLists;
list_math::ReduceMatrix4x4List* reduceMatrix4x4List = nullptr;
conversion::Maker<Matrix4>* toPyMatrix4 = nullptr;

PyObject* pyCreate(PyObject* node, PyObject*) {
    if (!kv::newInput(node, "Matrix List", "Matrices", "matrices") ||
        !kv::newOutput(node, "Matrix", "Result", "result"))
        return nullptr;
    return kv::newNone();
}

constexpr kv::Signature<1> executeSignature{"execute", {"matrices"}, 1};

PyObject* pyExecute(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 1> given;
    if (!executeSignature.bind(args, nargs, kwnames, given)) return nullptr;
    // The type is tested before the cast, since data and length are then read straight from the
    // object.
    if (!matrixLists.check(given[0])) return kv::raiseArgumentType("matrices", matrixLists.type, given[0]);
    auto* matrices = reinterpret_cast<core_lists::Matrix4x4List*>(given[0]);
    Matrix4 product;
    // An empty list takes the same path with length 0, so the identity it yields comes from the
    // reducing function and not from a branch here.
    reduceMatrix4x4List(matrices->data, static_cast<unsigned long>(matrices->length), &product, 1);
    // A failed conversion returns null, which goes to the caller as it is.
    return toPyMatrix4(&product);
}

PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"execute", kv::method<pyExecute>(), METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<executeSignature>},
    {nullptr, nullptr, 0, nullptr},
};

// The chain stops at the first name that cannot be bound, and the module then publishes no node.
bool startUp(PyObject* module) {
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling listMath(list_math::kModule);
    kv::Sibling conversions(conversion::kModule);
    if (!matrixLists.bind(coreLists, "Matrix4x4List") ||
        !listMath.function("reduceMatrix4x4List", reduceMatrix4x4List) ||
        !conversions.function("toPyMatrix4", toPyMatrix4))
        return false;
    return kv::publishNodeClass(module, {.name = "MatrixCombineNode",
                                         .label = "Merge Matrices",
                                         .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::merge_matrices

KV_MODULE(merge_matrices, kalvor::merge_matrices)
