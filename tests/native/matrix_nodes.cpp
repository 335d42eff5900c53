// What the matrix nodes' tests put in place of outside services: another FalloffEvaluator.create
// (the nodes look it up at each call), and a transformer allocator that has no room for its
// settings block, for a process that binds it before it imports a node.
#include "kalvor/algorithms/matrix_builder.hpp"
#include "kalvor/data_structures/falloffs/evaluation.hpp"
#include "kvtest.hpp"

namespace kvtest {
namespace {

using kalvor::Euler3;
using kalvor::Matrix4;
using kalvor::Vector3;
using kalvor::matrix_builder::MatrixBuilderFunction;
using kalvor::rawlist_stub::RawListStubObject;

PyTypeObject* evaluatorType = nullptr;

// Sets FalloffEvaluator.__dict__["create"] and returns what was there; the type is immutable from
// Python.
PyObject* setFalloffEvaluatorCreate(PyObject*, PyObject* create) {
    PyObject* dict = evaluatorType->tp_dict;
    kv::Ref previous = kv::Ref::borrow(PyDict_GetItemString(dict, "create"));
    if (!previous) return kv::raise(PyExc_KeyError, "FalloffEvaluator has no create");
    if (PyDict_SetItemString(dict, "create", create) < 0) return nullptr;
    PyType_Modified(evaluatorType);
    return previous.release();
}

void copyOnly(void*, Matrix4* target, Matrix4* source, Vector3*, Euler3*, Vector3*) { *target = *source; }

// What the builder hands out when its block cannot be allocated: the plain copy and no block.
void allocateWithoutRoom(MatrixBuilderFunction** outFunction, void** outSettings, RawListStubObject*, int,
                         RawListStubObject*, int, int, RawListStubObject*, int, int) {
    *outFunction = copyOnly;
    *outSettings = nullptr;
}

// A capsule that binds as the builder's allocateMatrixTransformerFromRawListStubs.
PyObject* transformerAllocatorWithoutRoom(PyObject*, PyObject*) {
    using Allocate = kalvor::matrix_builder::AllocateFromRawListStubs;
    Allocate* allocate = allocateWithoutRoom;
    return PyCapsule_New(reinterpret_cast<void*>(allocate), kv::declarationOf<Allocate>.text, nullptr);
}

bool bind() {
    kv::Sibling evaluators(kalvor::evaluation::kModule);
    return kv::bindClass<kalvor::evaluation::FalloffEvaluatorObject>(evaluators, "FalloffEvaluator",
                                                                     evaluatorType);
}

const PyMethodDef methods[] = {
    {"setFalloffEvaluatorCreate", kv::method<setFalloffEvaluatorCreate>(), METH_O, nullptr},
    {"transformerAllocatorWithoutRoom", kv::method<transformerAllocatorWithoutRoom>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"matrix nodes", methods, bind});

}  // namespace
}  // namespace kvtest
