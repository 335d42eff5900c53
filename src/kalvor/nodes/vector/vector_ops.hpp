// Native contract of kalvor.nodes.vector.vector_ops: the Operation record, its method table and the
// three kinds of per-element function a record points to.
#pragma once
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/math/vector.hpp"

namespace kalvor::vector_ops {

inline constexpr char kModule[] = "kalvor.nodes.vector.vector_ops";

using core_lists::DoubleList;
using core_lists::Vector3DList;
using vector::DoubleVectorFunction;
using vector::SingleVectorFunction;
using vector::VectorFloatFunction;

// What `function` really points to, recorded by setup from `type`: a record without a function,
// or of a type no execute operation takes, is never called through a wrong pointer type.
enum class FunctionKind : int { None, SingleVector, DoubleVector, VectorFloat };

struct OperationObject;

// The fast paths return a new Vector3DList, or the error marker with the exception set.
struct OperationTable {
    PyObject* (*setup)(OperationObject* self, PyObject* name, PyObject* label, PyObject* type,
                       PyObject* expression, void* function);
    PyObject* (*_execute_vA_vB_Both)(OperationObject* self, Vector3DList* a, Vector3DList* b);
    PyObject* (*_execute_vA_vB_Left)(OperationObject* self, Vector3DList* a, PyObject* b);
    PyObject* (*_execute_vA_vB_Right)(OperationObject* self, PyObject* a, Vector3DList* b);
    PyObject* (*_execute_vA_fB_Both)(OperationObject* self, Vector3DList* a, DoubleList* b);
    PyObject* (*_execute_vA_fB_Left)(OperationObject* self, Vector3DList* a, float b);
    PyObject* (*_execute_vA_fB_Right)(OperationObject* self, PyObject* a, DoubleList* b);

    static constexpr const char* kSlotNames[] = {
        "setup",
        "_execute_vA_vB_Both", "_execute_vA_vB_Left", "_execute_vA_vB_Right",
        "_execute_vA_fB_Both", "_execute_vA_fB_Left", "_execute_vA_fB_Right"};
};

struct OperationObject {
    PyObject_HEAD
    const OperationTable* table;
    PyObject* name;        // the four texts: None until setup fills them
    PyObject* label;
    PyObject* type;
    PyObject* expression;
    void* function;        // SingleVectorFunction, DoubleVectorFunction or VectorFloatFunction
    FunctionKind kind;
};

}  // namespace kalvor::vector_ops
