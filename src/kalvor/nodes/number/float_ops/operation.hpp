// The Operation record: made empty, filled once by setup, read through four read-only texts.
#pragma once
#include "kalvor/nodes/number/float_ops/state.hpp"

namespace kalvor::float_ops {

// An unchecked cast. Code that takes an object from the operation table tests it with
// PyObject_TypeCheck first.
inline OperationObject* asOperation(PyObject* object) { return reinterpret_cast<OperationObject*>(object); }

inline PyObject* setup(OperationObject* self, PyObject* name, PyObject* label, PyObject* type,
                       PyObject* expression, UntypedFunction function) {
    const char* typeText = PyUnicode_AsUTF8(type);
    if (typeText == nullptr) return nullptr;
    // The type text is checked before any field is written, so a refused setup leaves the record
    // as it was.
    int signature = findSignature(typeText);
    if (signature < 0) return kv::raise(PyExc_ValueError, "unknown input signature %R", type);
    // Py_XSETREF stores the new text before it releases the old one, so filling a record again
    // neither leaks nor exposes a dead pointer.
    Py_XSETREF(self->name, Py_NewRef(name));
    Py_XSETREF(self->label, Py_NewRef(label));
    Py_XSETREF(self->type, Py_NewRef(type));
    Py_XSETREF(self->expression, Py_NewRef(expression));
    self->function = function;
    // Without a function the count is 0 whatever the signature says, so after setup a count above
    // 0 implies that a function is present.
    self->inputs = function == nullptr ? 0 : kSignatures[signature].count;
    return kv::newNone();
}

inline PyObject* allocate(PyTypeObject* type) {
    PyObject* object = type->tp_alloc(type, 0);
    if (object == nullptr) return nullptr;
    OperationObject* self = asOperation(object);
    self->table = &operationTable;
    self->name = self->label = self->type = self->expression = nullptr;
    self->function = nullptr;
    self->inputs = 0;
    return object;
}

// Made from Python, an operation stays empty: no texts, no function.
inline PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    bool excess = PyTuple_GET_SIZE(args) != 0 || (kwargs != nullptr && PyDict_GET_SIZE(kwargs) != 0);
    // Surplus arguments are refused only while the type keeps object's own initialiser. A subclass
    // with its own __init__ receives them there.
    if (excess && type->tp_init == PyBaseObject_Type.tp_init)
        return kv::raise(PyExc_TypeError, "%s() takes no arguments", type->tp_name);
    return allocate(type);
}

inline void release(PyObject* object) {
    OperationObject* self = asOperation(object);
    Py_CLEAR(self->name);
    Py_CLEAR(self->label);
    Py_CLEAR(self->type);
    Py_CLEAR(self->expression);
    // Freed through the object's actual type, which may be a subclass.
    Py_TYPE(object)->tp_free(object);
}

// new(name, label, type, expression, function): the only way an operation gets its values.
inline kv::Ref newOperation(const Row& row, UntypedFunction function) {
    kv::Ref object = kv::Ref::steal(allocate(&operationType));
    if (!object) return object;
    kv::Ref name = kv::Ref::steal(PyUnicode_InternFromString(row.name));
    kv::Ref label = kv::Ref::steal(PyUnicode_FromString(row.label));
    // The text comes from the signature table itself, so setup's search finds row.signature again.
    kv::Ref type = kv::Ref::steal(PyUnicode_InternFromString(kSignatures[row.signature].type));
    kv::Ref expression = kv::Ref::steal(PyUnicode_FromString(row.expression));
    if (!name || !label || !type || !expression) return kv::Ref();
    OperationObject* self = asOperation(object.get());
    // setup takes its own references to the texts, and the local ones end with this function. If
    // it fails, `object` is released along with them.
    kv::Ref done = kv::Ref::steal(
        self->table->setup(self, name.get(), label.get(), type.get(), expression.get(), function));
    if (!done) return kv::Ref();
    return object;
}

}  // namespace kalvor::float_ops
