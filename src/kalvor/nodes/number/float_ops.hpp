// Native contract of kalvor.nodes.number.float_ops: the float operation record. An operation holds
// its four texts and the native function that computes it on one or two doubles; its list routines
// apply that function to every element of DoubleLists.
#pragma once
#include "kit/python.hpp"

namespace kalvor::float_ops {

inline constexpr char kModule[] = "kalvor.nodes.number.float_ops";

using SingleInputFunction = double(double a);
// The first parameter takes the signature's first input (A, or Base for "Base_Exponent").
using DoubleInputFunction = double(double first, double second);
// Either of the two, as `inputs` of the operation says.
using UntypedFunction = void (*)();

struct OperationObject;

struct OperationTable {
    PyObject* (*setup)(OperationObject* self, PyObject* name, PyObject* label, PyObject* type,
                       PyObject* expression, UntypedFunction function);

    static constexpr const char* kSlotNames[] = {"setup"};
};

struct OperationObject {
    PyObject_HEAD
    const OperationTable* table;
    PyObject* name;
    PyObject* label;
    PyObject* type;
    PyObject* expression;
    UntypedFunction function;  // a static function, not owned; null for one made from Python
    // How many doubles the function takes, so a routine never calls it with the wrong count.
    int inputs;
};

}  // namespace kalvor::float_ops
