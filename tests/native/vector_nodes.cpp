// An evaluator of the vector nodes' tests: a subtype of the outside FalloffEvaluator whose
// evaluate calls back into Python for every element, with the index and the element's x, y, z.
// The callback may do anything to the lists being displaced.
#include "kalvor/data_structures/falloffs/evaluation.hpp"
#include "kalvor/math/types.hpp"
#include "kvtest.hpp"

namespace kvtest {
namespace {

using kalvor::evaluation::FalloffEvaluatorObject;
using kalvor::evaluation::FalloffEvaluatorTable;

struct CallbackEvaluator {
    FalloffEvaluatorObject base;
    PyObject* callback;
};

PyTypeObject* evaluatorType = nullptr;
PyTypeObject callbackEvaluatorType =
    kv::makeType("_kvtest.CallbackEvaluator", sizeof(CallbackEvaluator),
                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC);
FalloffEvaluatorTable callbackTable{};

// A raising callback or a result that is no number is reported and counts as 0.
double evaluate(FalloffEvaluatorObject* self, void* element, std::int64_t index) {
    PyObject* callback = reinterpret_cast<CallbackEvaluator*>(self)->callback;
    const auto* v = static_cast<const kalvor::Vector3*>(element);
    kv::Ref result = kv::Ref::steal(PyObject_CallFunction(
        callback, "L(ddd)", static_cast<long long>(index), double{v->x}, double{v->y}, double{v->z}));
    double value = result ? PyFloat_AsDouble(result.get()) : 0.0;
    if (PyErr_Occurred()) {
        kv::reportUnraisable("_kvtest.CallbackEvaluator.evaluate");
        return 0.0;
    }
    return value;
}

constexpr kv::Signature<1> signature{"CallbackEvaluator", {"callback"}, 1};

PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, 1> bound;
    if (!signature.bind(args, kwargs, bound)) return nullptr;
    if (!PyCallable_Check(bound[0])) return kv::raise(PyExc_TypeError, "the callback must be callable");
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr) return nullptr;
    auto* evaluator = reinterpret_cast<CallbackEvaluator*>(self);
    evaluator->base.table = &callbackTable;
    evaluator->base.program = nullptr;
    evaluator->callback = Py_NewRef(bound[0]);
    return self;
}

int traverse(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(reinterpret_cast<CallbackEvaluator*>(self)->callback);
    return 0;
}

int clear(PyObject* self) {
    Py_CLEAR(reinterpret_cast<CallbackEvaluator*>(self)->callback);
    return 0;
}

// Not the base's release: there is no program to free.
void release(PyObject* self) {
    PyObject_GC_UnTrack(self);
    clear(self);
    Py_TYPE(self)->tp_free(self);
}

bool bind() {
    kv::Sibling evaluators(kalvor::evaluation::kModule);
    if (!kv::bindClass<FalloffEvaluatorObject>(evaluators, "FalloffEvaluator", evaluatorType))
        return false;
    callbackTable.evaluate = evaluate;
    callbackEvaluatorType.tp_base = evaluatorType;
    callbackEvaluatorType.tp_new = kv::slot<construct>();
    callbackEvaluatorType.tp_traverse = kv::slot<traverse>();
    callbackEvaluatorType.tp_clear = kv::slot<clear>();
    callbackEvaluatorType.tp_dealloc = kv::slot<release>();
    PyObject* module = PyImport_AddModule(kvtest::kModule);  // borrowed; entered before start-up
    if (module == nullptr || !kv::publishType(module, &callbackEvaluatorType, "CallbackEvaluator",
                                              &callbackTable))
        return false;
    // The base's readers run its own program, which this evaluator does not have.
    PyObject* dict = callbackEvaluatorType.tp_dict;
    if (PyDict_SetItemString(dict, "evaluateList", Py_None) < 0 ||
        PyDict_SetItemString(dict, "evaluateIndices", Py_None) < 0)
        return false;
    PyType_Modified(&callbackEvaluatorType);
    return true;
}

const PyMethodDef methods[] = {{nullptr, nullptr, 0, nullptr}};

Register section({"vector nodes", methods, bind});

}  // namespace
}  // namespace kvtest
