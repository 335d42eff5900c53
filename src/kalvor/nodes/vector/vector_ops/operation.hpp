// The Operation class: one vector operation's texts and native function, and the loops that apply
// the function to whole lists.
#pragma once
#include "kalvor/math/conversion.hpp"
#include "kalvor/nodes/vector/vector_ops.hpp"
#include "kalvor/nodes/vector/vector_ops/kernels.hpp"
#include "kit/kit.hpp"

#include <string_view>

namespace kalvor::vector_ops {

// What the module binds at load, in the order the start-up binds it.
struct Siblings {
    core_lists::ListClass<Vector3> vectors;
    core_lists::ListClass<double> doubles;
    // Null until start-up binds it, and convertVector calls it without a check, so no single
    // vector operand may be converted before that.
    conversion::ByValue<Vector3>* toVector3 = nullptr;
};

inline Siblings siblings;

inline PyTypeObject operationType = kv::makeType(kv::qualified<kModule, "Operation">,
                                                 sizeof(OperationObject), Py_TPFLAGS_DEFAULT);
// The one table that the constructor points every record at. Its entries are null until
// fillOperationTable runs; because records hold the address and not a copy, a later filling
// reaches those that exist already.
inline OperationTable operationTable{};

inline OperationObject* record(PyObject* object) { return reinterpret_cast<OperationObject*>(object); }
inline Vector3DList* vectorList(PyObject* object) { return reinterpret_cast<Vector3DList*>(object); }
inline DoubleList* doubleList(PyObject* object) { return reinterpret_cast<DoubleList*>(object); }

// The function kind a signature text calls for: "vA", "vA_vB", "vA_fLength", ...
constexpr FunctionKind kindOf(std::string_view text) {
    auto operand = [](std::string_view part, char letter) { return part.size() >= 2 && part[0] == letter; };
    std::size_t cut = text.find('_');
    if (cut == std::string_view::npos)
        return operand(text, 'v') ? FunctionKind::SingleVector : FunctionKind::None;
    // "vA_fLength" cuts at 2 into "vA" and "fLength" and gives VectorFloat; "vA_vStep" gives
    // DoubleVector. "fA_vB" fails on its first part, and "vA_vB_vC" on the second underscore left
    // in "vB_vC".
    std::string_view first = text.substr(0, cut), second = text.substr(cut + 1);
    if (!operand(first, 'v') || second.find('_') != std::string_view::npos) return FunctionKind::None;
    if (operand(second, 'v')) return FunctionKind::DoubleVector;
    if (operand(second, 'f')) return FunctionKind::VectorFloat;
    return FunctionKind::None;
}

inline FunctionKind kindOf(PyObject* type) {
    if (!PyUnicode_Check(type)) return FunctionKind::None;
    Py_ssize_t size = 0;
    const char* chars = PyUnicode_AsUTF8AndSize(type, &size);
    if (chars == nullptr) {
        // A str with lone surrogates has no UTF-8 form. The error is dropped because None is
        // already the answer, and an exception left pending would contradict the successful result
        // of setup.
        PyErr_Clear();
        return FunctionKind::None;
    }
    return kindOf(std::string_view(chars, static_cast<std::size_t>(size)));
}

// The record's function as `F`, or null with TypeError when it has none or one of another kind.
template <class F>
F* functionOf(OperationObject* self, FunctionKind wanted) {
    // Tested before the kind, since a record without a function has kind None and would otherwise
    // get the message about operands.
    if (self->function == nullptr) {
        PyErr_SetString(PyExc_TypeError, "operation has no function");
        return nullptr;
    }
    // The function is stored as a void pointer, so the kind is what ties it to its real signature;
    // calling it through another type would be undefined behaviour.
    if (self->kind != wanted) {
        const char* takes = wanted == FunctionKind::SingleVector   ? "a single vector"
                            : wanted == FunctionKind::DoubleVector ? "two vectors"
                                                                   : "a vector and a number";
        PyErr_Format(PyExc_TypeError, "operation '%S' does not take %s", self->name, takes);
        return nullptr;
    }
    return reinterpret_cast<F*>(self->function);
}

// The one single vector operand of a call, converted before anything is created.
inline bool convertVector(PyObject* value, Vector3& out) {
    // The vector comes back by value, so failure shows only in Python's error state. No exception
    // may be pending on entry, or a good conversion would look failed.
    out = siblings.toVector3(value);
    return !PyErr_Occurred();
}

// Operand i of the loop: an element of a list, or the one single value for every i.
inline Vector3* at(Vector3DList* list, Py_ssize_t i) { return list->data + i; }
inline Vector3* at(Vector3* single, Py_ssize_t) { return single; }
inline float at(DoubleList* list, Py_ssize_t i) { return kv::narrowToFloat(list->data[i]); }
inline float at(float single, Py_ssize_t) { return single; }

inline bool holds(Vector3DList* list, Py_ssize_t n) { return list->length == n; }
inline bool holds(DoubleList* list, Py_ssize_t n) { return list->length == n; }
inline bool holds(Vector3*, Py_ssize_t) { return true; }
inline bool holds(float, Py_ssize_t) { return true; }

// The written-out loop of a kernel over the operands in their form.
inline void run(const PairKernel& k, Vector3* out, Py_ssize_t n, Vector3DList* a, Vector3DList* b) {
    forProcessor(k.both)(out, a->data, b->data, n, k.function);
}
inline void run(const PairKernel& k, Vector3* out, Py_ssize_t n, Vector3DList* a, Vector3* b) {
    forProcessor(k.left)(out, a->data, b, n, k.function);
}
inline void run(const PairKernel& k, Vector3* out, Py_ssize_t n, Vector3* a, Vector3DList* b) {
    forProcessor(k.right)(out, a, b->data, n, k.function);
}
inline void run(const NumberKernel& k, Vector3* out, Py_ssize_t n, Vector3DList* a, DoubleList* b) {
    forProcessor(k.both)(out, a->data, b->data, n, k.function);
}
inline void run(const NumberKernel& k, Vector3* out, Py_ssize_t n, Vector3DList* a, float b) {
    forProcessor(k.left)(out, a->data, b, n, k.function);
}
inline void run(const NumberKernel& k, Vector3* out, Py_ssize_t n, Vector3* a, DoubleList* b) {
    forProcessor(k.right)(out, a, b->data, n, k.function);
}
inline void run(const SingleKernel& k, Vector3* out, Py_ssize_t n, Vector3DList* a) {
    forProcessor(k.loop)(out, a->data, n, k.function);
}

// The result of n elements, element i being f of operand i of each: through the written-out loop
// when f is a vector module function that has one. Making the list may run finalizers that resize
// an operand, so the lists' lengths are checked again after it and their buffers read only then.
template <class F, class... Operands>
PyObject* apply(F* f, Py_ssize_t n, Operands... operands) {
    kv::Ref result = kv::Ref::steal(reinterpret_cast<PyObject*>(siblings.vectors.create(n)));
    if (!result) return nullptr;
    // The fold asks each operand in turn. If n was 3 and a list now holds 2, this raises instead
    // of reading past its buffer.
    if (!(holds(operands, n) && ...))
        return kv::raise(PyExc_RuntimeError, "list changed size during the operation");
    Vector3* out = vectorList(result.get())->data;
    // A null kernel means the plain loop, where the pack expands per operand: a list a with one
    // vector b becomes f(out + i, a->data + i, b). Both branches are compiled for each
    // instantiation, so a new operand form needs its own at, holds and run.
    if (const auto* kernel = kernelFor(f))
        run(*kernel, out, n, operands...);
    else
        for (Py_ssize_t i = 0; i < n; ++i) f(out + i, at(operands, i)...);
    return result.release();
}

inline PyObject* raiseDifferentLength() {
    return kv::raise(PyExc_ValueError, "lists have different length");
}

// ---- the method table

inline PyObject* setup(OperationObject* self, PyObject* name, PyObject* label, PyObject* type,
                       PyObject* expression, void* function) {
    // Checked before any field is touched, so a refused call leaves the record as it was.
    if (name == nullptr || label == nullptr || type == nullptr || expression == nullptr)
        return kv::raise(PyExc_TypeError, "setup() needs four texts");
    // Py_SETREF stores the new text before it releases the old one, so code run by that release
    // finds a valid field. It needs a non-null old value, which the constructor's None provides.
    Py_SETREF(self->name, Py_NewRef(name));
    Py_SETREF(self->label, Py_NewRef(label));
    Py_SETREF(self->type, Py_NewRef(type));
    Py_SETREF(self->expression, Py_NewRef(expression));
    self->function = function;
    // The kind comes from the text alone, so the caller must pass a function of the signature that
    // text names. A function under a text such as "A" gets kind None and is refused by functionOf
    // for every call.
    self->kind = function == nullptr ? FunctionKind::None : kindOf(type);
    return kv::newNone();
}

inline PyObject* execute_vA_vB_Both(OperationObject* self, Vector3DList* a, Vector3DList* b) {
    auto* f = functionOf<DoubleVectorFunction>(self, FunctionKind::DoubleVector);
    if (f == nullptr) return nullptr;
    // Lengths must match exactly: 3 and 2 raise ValueError, nothing is cut or repeated.
    if (a->length != b->length) return raiseDifferentLength();
    return apply(f, a->length, a, b);
}

inline PyObject* execute_vA_vB_Left(OperationObject* self, Vector3DList* a, PyObject* b) {
    auto* f = functionOf<DoubleVectorFunction>(self, FunctionKind::DoubleVector);
    Vector3 single;
    // The order matters: functionOf leaves an exception set when it returns null, and
    // convertVector must not run with one pending.
    if (f == nullptr || !convertVector(b, single)) return nullptr;
    // The length is read after the conversion, so it reflects any change made to the list
    // meanwhile.
    return apply(f, a->length, a, &single);
}

inline PyObject* execute_vA_vB_Right(OperationObject* self, PyObject* a, Vector3DList* b) {
    auto* f = functionOf<DoubleVectorFunction>(self, FunctionKind::DoubleVector);
    Vector3 single;
    if (f == nullptr || !convertVector(a, single)) return nullptr;
    return apply(f, b->length, &single, b);
}

inline PyObject* execute_vA_fB_Both(OperationObject* self, Vector3DList* a, DoubleList* b) {
    auto* f = functionOf<VectorFloatFunction>(self, FunctionKind::VectorFloat);
    if (f == nullptr) return nullptr;
    if (a->length != b->length) return raiseDifferentLength();
    return apply(f, a->length, a, b);
}

inline PyObject* execute_vA_fB_Left(OperationObject* self, Vector3DList* a, float b) {
    auto* f = functionOf<VectorFloatFunction>(self, FunctionKind::VectorFloat);
    if (f == nullptr) return nullptr;
    return apply(f, a->length, a, b);
}

inline PyObject* execute_vA_fB_Right(OperationObject* self, PyObject* a, DoubleList* b) {
    auto* f = functionOf<VectorFloatFunction>(self, FunctionKind::VectorFloat);
    Vector3 single;
    if (f == nullptr || !convertVector(a, single)) return nullptr;
    return apply(f, b->length, &single, b);
}

// Has to run before the first newOperation, which calls setup through the table.
inline void fillOperationTable() {
    OperationTable& t = operationTable;
    t.setup = setup;
    t._execute_vA_vB_Both = execute_vA_vB_Both;
    t._execute_vA_vB_Left = execute_vA_vB_Left;
    t._execute_vA_vB_Right = execute_vA_vB_Right;
    t._execute_vA_fB_Both = execute_vA_fB_Both;
    t._execute_vA_fB_Left = execute_vA_fB_Left;
    t._execute_vA_fB_Right = execute_vA_fB_Right;
}

// ---- the Python face

inline PyObject* pyExecute_vA(PyObject* self, PyObject* a) {
    // Only a vector list is accepted; unlike the two-operand methods, this one has no form for a
    // single vector.
    if (!siblings.vectors.check(a)) return kv::raiseArgumentType("a", siblings.vectors.type, a);
    auto* f = functionOf<SingleVectorFunction>(record(self), FunctionKind::SingleVector);
    if (f == nullptr) return nullptr;
    return apply(f, vectorList(a)->length, vectorList(a));
}

inline constexpr kv::Signature<2> vAvBSignature{"execute_vA_vB", {"a", "b"}, 2};
inline constexpr kv::Signature<2> vAfBSignature{"execute_vA_fB", {"a", "b"}, 2};

inline PyObject* pyExecute_vA_vB(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
    std::array<PyObject*, 2> bound;
    if (!vAvBSignature.bind(args, nargs, kwnames, bound)) return nullptr;
    auto [a, b] = bound;
    OperationObject* op = record(self);
    bool aIsList = siblings.vectors.check(a), bIsList = siblings.vectors.check(b);
    // The calls go through the record's table, with the list sides picking the entry. An operand
    // that is not a list is passed on as it is and converted there.
    if (aIsList && bIsList) return op->table->_execute_vA_vB_Both(op, vectorList(a), vectorList(b));
    if (aIsList) return op->table->_execute_vA_vB_Left(op, vectorList(a), b);
    if (bIsList) return op->table->_execute_vA_vB_Right(op, a, vectorList(b));
    // Without a list on either side the answer is None; beyond the list test, neither the operands
    // nor the operation's kind have been examined by then.
    return kv::newNone();
}

inline PyObject* pyExecute_vA_fB(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
    std::array<PyObject*, 2> bound;
    if (!vAfBSignature.bind(args, nargs, kwnames, bound)) return nullptr;
    auto [a, b] = bound;
    OperationObject* op = record(self);
    bool aIsList = siblings.vectors.check(a), bIsList = siblings.doubles.check(b);
    if (aIsList && bIsList) return op->table->_execute_vA_fB_Both(op, vectorList(a), doubleList(b));
    if (aIsList) {
        float factor;
        // Converted here because the table entry takes a float. A bad number is therefore reported
        // before a wrong kind, while a single vector is converted only after the kind check.
        if (!kv::toFloat(b, factor)) return nullptr;
        return op->table->_execute_vA_fB_Left(op, vectorList(a), factor);
    }
    if (bIsList) return op->table->_execute_vA_fB_Right(op, a, doubleList(b));
    return kv::newNone();
}

inline PyMethodDef operationMethods[] = {
    {"execute_vA", kv::method<pyExecute_vA>(), METH_O, nullptr},
    {"execute_vA_vB", kv::method<pyExecute_vA_vB>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<vAvBSignature>},
    {"execute_vA_fB", kv::method<pyExecute_vA_fB>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<vAfBSignature>},
    {nullptr, nullptr, 0, nullptr},
};

// A record of None texts and no function, as Operation() makes it from Python.
inline PyObject* constructOperation(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    if (PyTuple_GET_SIZE(args) > 0 || (kwargs != nullptr && PyDict_GET_SIZE(kwargs) > 0))
        return kv::raise(PyExc_TypeError, "Operation() takes no arguments");
    PyObject* object = type->tp_alloc(type, 0);
    if (object == nullptr) return nullptr;
    OperationObject* self = record(object);
    self->table = &operationTable;
    // None instead of null, because setup's Py_SETREF and the %S in functionOf both need a real
    // object.
    self->name = Py_NewRef(Py_None);
    self->label = Py_NewRef(Py_None);
    self->type = Py_NewRef(Py_None);
    self->expression = Py_NewRef(Py_None);
    self->function = nullptr;
    self->kind = FunctionKind::None;
    return object;
}

// Py_CLEAR empties each field before dropping the reference. The function pointer is native code
// and the table is shared, so neither is released.
inline void releaseOperation(PyObject* object) {
    OperationObject* self = record(object);
    Py_CLEAR(self->name);
    Py_CLEAR(self->label);
    Py_CLEAR(self->type);
    Py_CLEAR(self->expression);
    Py_TYPE(object)->tp_free(object);
}

// The module-internal factory: a record made by the constructor, then set up.
inline kv::Ref newOperation(const char* name, const char* label, const char* type,
                            const char* expression, void* function) {
    kv::Ref object = kv::Ref::steal(PyObject_CallNoArgs(kv::asObject(&operationType)));
    // name and type are interned, label and expression are plain strings. The Refs own the texts
    // until return, and setup takes references of its own.
    kv::Ref texts[] = {kv::Ref::steal(PyUnicode_InternFromString(name)),
                       kv::Ref::steal(PyUnicode_FromString(label)),
                       kv::Ref::steal(PyUnicode_InternFromString(type)),
                       kv::Ref::steal(PyUnicode_FromString(expression))};
    if (!object) return object;
    for (const kv::Ref& text : texts)
        if (!text) return kv::Ref();
    OperationObject* self = record(object.get());
    kv::Ref done = kv::Ref::steal(self->table->setup(self, texts[0].get(), texts[1].get(),
                                                     texts[2].get(), texts[3].get(), function));
    if (!done) return done;
    return object;
}

}  // namespace kalvor::vector_ops
