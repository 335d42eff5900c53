// The list routines: the operation's function over every element of DoubleLists, into a new list
// allocated once with its final length.
#pragma once
#include "kalvor/nodes/number/float_ops/kernels.hpp"
#include "kalvor/nodes/number/float_ops/operation.hpp"

#include <initializer_list>
#include <type_traits>

namespace kalvor::float_ops {

using core_lists::DoubleList;

inline const char* inputCount(int inputs) { return inputs == 1 ? "one input" : "two inputs"; }

// The stored function, or null with TypeError: none at all, or one of another input count.
template <class F>
F* functionOf(OperationObject* self) {
    constexpr int wanted = std::is_same_v<F, SingleInputFunction> ? 1 : 2;
    if (self->function == nullptr) {
        PyErr_SetString(PyExc_TypeError, "operation has no function");
        return nullptr;
    }
    if (self->inputs != wanted) {
        PyErr_Format(PyExc_TypeError, "operation %R takes %s", self->name, inputCount(self->inputs));
        return nullptr;
    }
    return reinterpret_cast<F*>(self->function);
}

inline PyObject* raiseDifferentLength() {
    return kv::raise(PyExc_ValueError, "lists have different length");
}

// Making the result may run Python code (a collection's finalizers), which may resize an operand;
// the loop then reads each operand only as far as it was measured.
inline bool unchanged(const DoubleList* operand, Py_ssize_t length) {
    if (operand->length == length) return true;
    PyErr_SetString(PyExc_RuntimeError, "list changed size during the operation");
    return false;
}

// The result, or null; `fill(result)` writes its `length` elements.
template <class Fill>
PyObject* makeResult(Py_ssize_t length, std::initializer_list<const DoubleList*> operands, Fill fill) {
    kv::Ref result = kv::Ref::steal(reinterpret_cast<PyObject*>(doubleList.create(length)));
    if (!result) return nullptr;
    for (const DoubleList* operand : operands)
        if (!unchanged(operand, length)) return nullptr;
    fill(reinterpret_cast<DoubleList*>(result.get())->data);
    return result.release();
}

constexpr kv::Signature<1> executeASignature{"execute_A", {"a"}, 1};
constexpr kv::Signature<2> executeABSignature{"execute_A_B", {"a", "b"}, 2};
constexpr kv::Signature<2> bothSignature{"_execute_A_B_Both", {"a", "b"}, 2};
constexpr kv::Signature<2> leftSignature{"_execute_A_B_Left", {"a", "b"}, 2};
constexpr kv::Signature<2> rightSignature{"_execute_A_B_Right", {"a", "b"}, 2};

// The arguments bound and the stored function checked; null with the error set.
template <class F, std::size_t N>
F* prepare(const kv::Signature<N>& signature, PyObject* object, PyObject* const* args, Py_ssize_t nargs,
           PyObject* kwnames, std::array<PyObject*, N>& bound) {
    if (!signature.bind(args, nargs, kwnames, bound)) return nullptr;
    return functionOf<F>(asOperation(object));
}

inline PyObject* pyExecute_A(PyObject* object, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 1> bound;
    SingleInputFunction* f =
        prepare<SingleInputFunction>(executeASignature, object, args, nargs, kwnames, bound);
    DoubleList* a = f ? doubleList.argument(bound[0], "a") : nullptr;
    if (a == nullptr) return nullptr;
    Py_ssize_t n = a->length;
    return makeResult(n, {a}, [f, n, a](double* out) {
        const double* x = a->data;
        if (const SingleKernel* kernel = kernelFor(f))
            forProcessor(kernel->loop)(x, out, n);
        else
            for (Py_ssize_t i = 0; i < n; ++i) out[i] = f(x[i]);
    });
}

// Both operands' own lengths decide: a subclass's len() does not widen what is read.
inline PyObject* pyExecute_A_B_Both(PyObject* object, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
    std::array<PyObject*, 2> bound;
    DoubleInputFunction* f = prepare<DoubleInputFunction>(bothSignature, object, args, nargs, kwnames, bound);
    DoubleList* a = f ? doubleList.argument(bound[0], "a") : nullptr;
    DoubleList* b = a ? doubleList.argument(bound[1], "b") : nullptr;
    if (b == nullptr) return nullptr;
    Py_ssize_t n = a->length;
    if (b->length != n) return raiseDifferentLength();
    return makeResult(n, {a, b}, [f, n, a, b](double* out) {
        const double* x = a->data;
        const double* y = b->data;
        if (const PairKernel* kernel = kernelFor(f))
            forProcessor(kernel->both)(x, y, out, n, f);
        else
            for (Py_ssize_t i = 0; i < n; ++i) out[i] = f(x[i], y[i]);
    });
}

// One operand a list, the other (at the other position) a number converted once, before the
// list is measured: the conversion may run code that changes the list.
template <int ListAt>
PyObject* listAndNumber(const kv::Signature<2>& signature, PyObject* object, PyObject* const* args,
                        Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 2> bound;
    DoubleInputFunction* f = prepare<DoubleInputFunction>(signature, object, args, nargs, kwnames, bound);
    DoubleList* list = f ? doubleList.argument(bound[ListAt], ListAt == 0 ? "a" : "b") : nullptr;
    double number;
    if (list == nullptr || !kv::toDouble(bound[1 - ListAt], number)) return nullptr;
    Py_ssize_t n = list->length;
    return makeResult(n, {list}, [f, n, list, number](double* out) {
        const double* x = list->data;
        const PairKernel* kernel = kernelFor(f);
        if constexpr (ListAt == 0) {
            if (kernel != nullptr)
                forProcessor(kernel->left)(x, number, out, n, f);
            else
                for (Py_ssize_t i = 0; i < n; ++i) out[i] = f(x[i], number);
        } else {
            if (kernel != nullptr)
                forProcessor(kernel->right)(number, x, out, n, f);
            else
                for (Py_ssize_t i = 0; i < n; ++i) out[i] = f(number, x[i]);
        }
    });
}

inline PyObject* pyExecute_A_B_Left(PyObject* object, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
    return listAndNumber<0>(leftSignature, object, args, nargs, kwnames);
}

inline PyObject* pyExecute_A_B_Right(PyObject* object, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
    return listAndNumber<1>(rightSignature, object, args, nargs, kwnames);
}

// Dispatches on which operands are DoubleLists, through the routines' attributes, so a subclass
// of Operation may replace one; None when neither is a list.
inline PyObject* pyExecute_A_B(PyObject* object, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 2> bound;
    if (!prepare<DoubleInputFunction>(executeABSignature, object, args, nargs, kwnames, bound))
        return nullptr;
    auto [a, b] = bound;
    bool aIsList = doubleList.check(a);
    bool bIsList = doubleList.check(b);
    PyObject* routine;
    if (aIsList && bIsList) {
        if (reinterpret_cast<DoubleList*>(a)->length != reinterpret_cast<DoubleList*>(b)->length)
            return raiseDifferentLength();
        routine = names::both.get();
    } else if (aIsList) {
        routine = names::left.get();
    } else if (bIsList) {
        routine = names::right.get();
    } else {
        return kv::newNone();
    }
    return PyObject_CallMethodObjArgs(object, routine, a, b, nullptr);
}

inline PyMethodDef operationMethods[] = {
    {"execute_A", kv::method<pyExecute_A>(), METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<executeASignature>},
    {"execute_A_B", kv::method<pyExecute_A_B>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<executeABSignature>},
    {"_execute_A_B_Both", kv::method<pyExecute_A_B_Both>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<bothSignature>},
    {"_execute_A_B_Left", kv::method<pyExecute_A_B_Left>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<leftSignature>},
    {"_execute_A_B_Right", kv::method<pyExecute_A_B_Right>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<rightSignature>},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace kalvor::float_ops
