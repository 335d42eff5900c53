// kalvor.nodes.matrix.shift_matrix: a single translation is one generated line on the host's
// Matrix.Translation; a list is filled in one native loop over the two element buffers.
#include "kalvor/nodes/matrix/shift_matrix.hpp"

#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/math/matrix.hpp"
#include "kalvor/nodes/vectorization.hpp"
#include "kit/kit.hpp"

namespace kalvor::shift_matrix {
namespace {

using core_lists::Matrix4x4List;
using core_lists::Vector3DList;

// Turns translations into translation matrices, one at a time or a whole list. The node's useList
// switch decides both which sockets are created and which line of Python is handed out for
// execution. The single form is done entirely by that line, while the list form calls back into
// calcMatrices, which fills a new matrix list natively. startUp binds the list classes and the
// native setter before the class is published.
core_lists::ListClass<Vector3> vectorLists;
core_lists::ListClass<Matrix4> matrixLists;
matrix::SetShiftMatrix* setShiftMatrix = nullptr;

kv::Constant useListName{kv::intern<"useList">};
// The variable names in both lines must equal the socket identifiers given in pyCreate, and
// calcMatrices must be the name in the method table.
kv::Constant listLine{kv::intern<"matrices = self.calcMatrices(translations)">};
kv::Constant singleLine{kv::intern<"matrix = Matrix.Translation(translation)">};

// Returns false with the exception set when the attribute is missing or its truth test fails; out
// may be used only after true.
bool usesList(PyObject* node, bool& out) {
    kv::Ref flag = kv::Ref::steal(PyObject_GetAttr(node, useListName.get()));
    return flag && kv::toTruth(flag.get(), out);
}

PyObject* pyCreate(PyObject* node, PyObject*) {
    kv::Ref listInput = kv::Ref::steal(PyObject_GetAttr(node, useListName.get()));
    if (!listInput || !kv::newInputGroup(node, listInput.get(), {"Vector", "Translation", "translation"},
                                         {"Vector List", "Translations", "translations"}))
        return nullptr;
    // The property is read afresh, so the output group follows the value it has once the inputs
    // exist.
    kv::Ref listOutput = kv::Ref::steal(PyObject_GetAttr(node, useListName.get()));
    if (!listOutput ||
        !kv::newOutputGroup(node, listOutput.get(), {"Matrix", "Matrix", "matrix"},
                            {"Matrix List", "Matrices", "matrices"}) ||
        !vectorization::addEffect(node, "useList"))
        return nullptr;
    return kv::newNone();
}

// One string, chosen at each call.
PyObject* pyGetExecutionCode(PyObject* node, PyObject*) {
    bool list;
    if (!usesList(node, list)) return nullptr;
    // The constants keep their own reference, so the caller is given a new one.
    return Py_NewRef(list ? listLine.get() : singleLine.get());
}

constexpr kv::Signature<1> calcSignature{"calcMatrices", {"vectors"}, 1};

PyObject* pyCalcMatrices(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 1> given;
    if (!calcSignature.bind(args, nargs, kwnames, given)) return nullptr;
    // Guards the cast: the loop reads the vectors straight from the object's buffer.
    if (!vectorLists.check(given[0])) return kv::raiseArgumentType("vectors", vectorLists.type, given[0]);
    auto* vectors = reinterpret_cast<Vector3DList*>(given[0]);
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(matrixLists.create(vectors->length)));
    if (!created) return nullptr;
    auto* matrices = reinterpret_cast<Matrix4x4List*>(created.get());
    // Making the result can run a finalizer that shortens the vectors: keep only what was filled.
    if (vectors->length < matrices->length) matrices->length = vectors->length;
    // Both pointers are taken after the result exists, because a change to the vectors while it
    // was being made could have moved their buffer.
    Vector3* source = vectors->data;
    Matrix4* target = matrices->data;
    for (Py_ssize_t i = 0; i < matrices->length; ++i) setShiftMatrix(target + i, source + i);
    return created.release();
}

PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"getExecutionCode", kv::method<pyGetExecutionCode>(), METH_NOARGS, nullptr},
    {"calcMatrices", kv::method<pyCalcMatrices>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<calcSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    // The constants must exist before any method runs, as usesList and pyGetExecutionCode read
    // them directly.
    if (!kv::makeConstants({&useListName, &listLine, &singleLine})) return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling matrices(matrix::kModule);
    if (!vectorLists.bind(coreLists, "Vector3DList") || !matrixLists.bind(coreLists, "Matrix4x4List") ||
        !matrices.function("setShiftMatrix", setShiftMatrix) || !vectorization::bind())
        return false;
    // Changing useList updates the sockets, which keeps them in step with the line that
    // pyGetExecutionCode picks from the same property.
    return kv::publishNodeClass(
        module, {.name = "ShiftMatrixNode",
                 .label = "Shift Matrix",
                 .properties = {{"useList", "BoolProperty",
                                 {{"default", false}, {"update", kv::NodeValue::updateSockets()}}}},
                 .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::shift_matrix

KV_MODULE(shift_matrix, kalvor::shift_matrix)
