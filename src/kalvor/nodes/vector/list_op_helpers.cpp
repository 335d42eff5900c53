// kalvor.nodes.vector.list_op_helpers: each function checks its arguments, makes its result and
// fills it in one pass over the buffers. Making the result calls into the list class; the inputs'
// lengths are read again after it, so nothing run there can leave the pass reading past an input.
#include "kalvor/nodes/vector/list_op_helpers.hpp"

#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kit/kit.hpp"

namespace kalvor::list_op_helpers {
namespace {

using core_lists::DoubleList;
using core_lists::ListClass;
using core_lists::Vector3DList;

// Converts between lists of doubles and lists of vectors, with the result in a new list and the
// inputs only read. The three functions share one course: check the types, note the length, create
// the result, compare the lengths again, then take the buffer pointers and fill. startUp binds
// both list classes, on which the checks and the creation depend, before it adds the functions to
// the module.
ListClass<double> doubleLists;
ListClass<Vector3> vectorLists;

// Shared by the three functions for an input whose length no longer equals the one the result was
// made with. The unfilled result is released by its Ref as the caller returns.
PyObject* raiseResized() {
    return kv::raise(PyExc_RuntimeError, "lists changed size while the result was made");
}

constexpr kv::Signature<3> combineSignature{"combineDoubleListsToVectorList", {"x", "y", "z"}, 3};
constexpr kv::Signature<2> axisSignature{"getAxisListOfVectorList", {"myList", "axis"}, 2};

PyObject* pyCombineDoubleListsToVectorList(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    if (!combineSignature.bind(args, nargs, kwnames, given)) return nullptr;
    DoubleList* x = doubleLists.argument(given[0], "x");
    // Each check runs only if the one before it passed, so the error names the first wrong
    // argument and the test of z below stands for all three.
    DoubleList* y = x ? doubleLists.argument(given[1], "y") : nullptr;
    DoubleList* z = y ? doubleLists.argument(given[2], "z") : nullptr;
    if (z == nullptr) return nullptr;
    Py_ssize_t length = x->length;
    // x sets the length the others must have: 3, 3 and 2 raise an AssertionError, while three
    // empty lists give an empty result.
    if (y->length != length || z->length != length) return kv::raiseBare(PyExc_AssertionError);
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(vectorLists.create(length)));
    if (!created) return nullptr;
    if (x->length != length || y->length != length || z->length != length) return raiseResized();
    Vector3* out = reinterpret_cast<Vector3DList*>(created.get())->data;
    // Taken after the last call that could run other code; pointers from before create could be
    // stale once a list had been resized.
    const double *xs = x->data, *ys = y->data, *zs = z->data;
    for (Py_ssize_t i = 0; i < length; ++i)
        out[i] = {kv::narrowToFloat(xs[i]), kv::narrowToFloat(ys[i]), kv::narrowToFloat(zs[i])};
    return created.release();
}

// The offset of the named component, or -1: exactly one of the characters x, y, z.
int axisOffset(PyObject* axis) {
    // The caller must have established that axis is a str, since these macros do not check it. "y"
    // gives 1; "xy", "X" and a text of no characters give -1.
    if (PyUnicode_GET_LENGTH(axis) != 1) return -1;
    switch (PyUnicode_READ_CHAR(axis, 0)) {
        case 'x': return 0;
        case 'y': return 1;
        case 'z': return 2;
        default: return -1;
    }
}

PyObject* pyGetAxisListOfVectorList(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    if (!axisSignature.bind(args, nargs, kwnames, given)) return nullptr;
    Vector3DList* vectors = vectorLists.argument(given[0], "myList");
    if (vectors == nullptr) return nullptr;
    // Exactly str: a subclass could make its text differ from what comparisons of it say.
    if (!PyUnicode_CheckExact(given[1])) return kv::raiseArgumentType("axis", &PyUnicode_Type, given[1]);
    int offset = axisOffset(given[1]);
    if (offset < 0) return kv::raiseBare(PyExc_AssertionError);
    Py_ssize_t length = vectors->length;
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(doubleLists.create(length)));
    if (!created) return nullptr;
    if (vectors->length != length) return raiseResized();
    double* out = reinterpret_cast<DoubleList*>(created.get())->data;
    // The vectors are read as one run of floats, three to an element, so component i lies at 3 * i
    // + offset. For "z" the offset is 2, and element 1 is float 5 of the buffer.
    const float* components = reinterpret_cast<const float*>(vectors->data) + offset;
    // Four conversions per step: one at a time, this strided loop ran at half NumPy's speed.
    Py_ssize_t i = 0;
    // The condition admits full groups of four only. With length 10 the groups start at 0 and 4,
    // and the loop after this one takes elements 8 and 9; below length 4 it does all the work.
    for (; i + 4 <= length; i += 4) {
        double first = components[3 * i], second = components[3 * i + 3];
        double third = components[3 * i + 6], fourth = components[3 * i + 9];
        out[i] = first;
        out[i + 1] = second;
        out[i + 2] = third;
        out[i + 3] = fourth;
    }
    for (; i < length; ++i) out[i] = components[3 * i];
    return created.release();
}

PyObject* pyVectorsFromValues(PyObject*, PyObject* argument) {
    DoubleList* values = doubleLists.argument(argument, "values");
    if (values == nullptr) return nullptr;
    Py_ssize_t length = values->length;
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(vectorLists.create(length)));
    if (!created) return nullptr;
    if (values->length != length) return raiseResized();
    Vector3* out = reinterpret_cast<Vector3DList*>(created.get())->data;
    const double* in = values->data;
    for (Py_ssize_t i = 0; i < length; ++i) {
        // Narrowed once per value, so the three components are the same float.
        float v = kv::narrowToFloat(in[i]);
        out[i] = {v, v, v};
    }
    return created.release();
}

PyMethodDef methods[] = {
    {"combineDoubleListsToVectorList", kv::method<pyCombineDoubleListsToVectorList>(),
     METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<combineSignature>},
    {"getAxisListOfVectorList", kv::method<pyGetAxisListOfVectorList>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<axisSignature>},
    {"vectorsFromValues", kv::method<pyVectorsFromValues>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    kv::Sibling coreLists(core_lists::kModule);
    // The steps run left to right and stop at the first failure, so the functions appear in the
    // module only when both classes are bound.
    return doubleLists.bind(coreLists, "DoubleList") && vectorLists.bind(coreLists, "Vector3DList") &&
           PyModule_AddFunctions(module, methods) == 0;
}

}  // namespace
}  // namespace kalvor::list_op_helpers

KV_MODULE(list_op_helpers, kalvor::list_op_helpers)
