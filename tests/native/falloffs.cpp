// Falloff classes defined the way a falloff module of another package defines them, for the tests of
// falloff_core and the evaluator: leaves that read the location or call back into Python, and
// compounds with chosen dependencies and clamping requirements.
#include "kalvor/data_structures/falloffs/falloff_core.hpp"
#include "kalvor/math/types.hpp"
#include "kvtest.hpp"

namespace kvtest {
namespace {

using namespace kalvor::falloff_core;

// Builds falloff classes on top of falloff_core's base types by copying the base tables and
// replacing chosen slots. bind must run first: it fetches the types and tables declared here,
// fills the derived tables, completes the static types and publishes them. After that, tp_new lets
// the base allocate and points the object at its own table, and tp_init stores the arguments and
// seals the object. Evaluation then enters through the table, so that pointer decides which
// functions run.
PyTypeObject* baseFalloffType = nullptr;
const BaseFalloffTable* baseFalloffTable = nullptr;
PyTypeObject* compoundFalloffType = nullptr;
// Kept after start-up, since sumRequirements falls back to the base's slot through it.
const CompoundFalloffTable* compoundFalloffTable = nullptr;

// A leaf: "Location" gives the element's x; with a callable, the callable's result for the index.
struct TestLeaf {
    // Must stay first: the slots receive a pointer to the base object and cast it to TestLeaf.
    BaseFalloffObject base;
    // An owned reference, or null when no callable or None was given.
    PyObject* callback;
};

// A compound summing its children's results; requirements None keeps the default slot.
struct SumCompound {
    CompoundFalloffObject base;
    PyObject* children;
    // An owned reference: null before tp_init, and None afterwards if the argument was left out.
    PyObject* requirements;
};

// Garbage collection is needed because a callback can refer back to its leaf and form a cycle.
PyTypeObject testLeafType = kv::makeType("_kvtest.TestLeaf", sizeof(TestLeaf),
                                         Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
PyTypeObject sumType = kv::makeType("_kvtest.SumFalloff", sizeof(SumCompound),
                                    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
// Adds no fields, so the base's size is enough and no traverse or clear function of its own is
// set.
PyTypeObject evaluateOnlyType =
    kv::makeType("_kvtest.EvaluateOnlyCompound", sizeof(CompoundFalloffObject));
// SumFalloff's layout and constructor with the base's evaluate and requirements.
PyTypeObject childrenOnlyType = kv::makeType("_kvtest.ChildrenOnlyCompound", sizeof(SumCompound),
                                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC);
// The tables need static storage, since each instance keeps a pointer to one. They stay zeroed
// until bind copies the base tables in.
CompoundFalloffTable childrenOnlyTable{};
BaseFalloffTable testLeafTable{};
CompoundFalloffTable sumTable{};
CompoundFalloffTable evaluateOnlyTable{};

double leafEvaluate(BaseFalloffObject* falloff, void* element, std::int64_t index) {
    PyObject* callback = reinterpret_cast<TestLeaf*>(falloff)->callback;
    // Without a callback, `element` must point to a Vector3, so the leaf is only meaningful for
    // locations. With one, `element` is ignored and the calling thread must hold the GIL.
    if (callback == nullptr) return static_cast<const kalvor::Vector3*>(element)->x;
    kv::Ref result = kv::Ref::steal(PyObject_CallFunction(callback, "L", static_cast<long long>(index)));
    double value = result ? PyFloat_AsDouble(result.get()) : -1.0;
    // -1.0 is both a legitimate result and PyFloat_AsDouble's error value, so only the pending
    // exception tells them apart. The slot returns a plain double and cannot pass an exception on,
    // so it is reported and 0.0 stands in.
    if (PyErr_Occurred()) {
        kv::reportUnraisable("_kvtest.TestLeaf.evaluate");
        return 0.0;
    }
    return value;
}

PyObject* newLeaf(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* self = baseFalloffType->tp_new(type, args, kwargs);
    // Set here rather than in initLeaf, so an object whose tp_init never ran still uses the leaf's
    // slots.
    if (self != nullptr) reinterpret_cast<TestLeaf*>(self)->base.table = &testLeafTable;
    return self;
}

// The final 1 is the number of required arguments: initLeaf uses bound[0] unchecked but tests the
// other two for null.
constexpr kv::Signature<3> leafSignature{"TestLeaf", {"dataType", "callback", "clamped"}, 1};

int initLeaf(PyObject* self, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, 3> bound;
    if (!refuseSealed(self) || !leafSignature.bind(args, kwargs, bound)) return -1;
    auto* leaf = reinterpret_cast<TestLeaf*>(self);
    bool clamped = false;
    // This conversion can fail, so it comes before the first store; a failing call leaves the leaf
    // as it was.
    if (bound[2] != nullptr && !kv::toTruth(bound[2], clamped)) return -1;
    if (bound[1] != nullptr && bound[1] != Py_None) Py_XSETREF(leaf->callback, Py_NewRef(bound[1]));
    leaf->base.base.clamped = clamped;
    // Py_SETREF, unlike Py_XSETREF above, requires the old value to be non-null, so the base's
    // tp_new must already have set dataType.
    Py_SETREF(leaf->base.dataType, Py_NewRef(bound[0]));
    // Comes last, once all fields are set; from then on refuseSealed turns away a second tp_init.
    seal(self);
    return 0;
}

double sumEvaluate(CompoundFalloffObject* falloff, double* results) {
    PyObject* children = reinterpret_cast<SumCompound*>(falloff)->children;
    // `results` holds one value per child, in list order. Two children giving 0.25 and 0.5 sum to
    // 0.75; children that are None or were never set count as zero entries and give 0.0.
    Py_ssize_t count = children != nullptr && PyList_Check(children) ? PyList_GET_SIZE(children) : 0;
    double sum = 0.0;
    for (Py_ssize_t i = 0; i < count; ++i) sum += results[i];
    return sum;
}

// The very list it was built with (a careless compound could hand out its own list), or None.
PyObject* sumDependencies(CompoundFalloffObject* falloff) {
    PyObject* children = requireChild(reinterpret_cast<SumCompound*>(falloff)->children, "children");
    return children != nullptr ? Py_NewRef(children) : nullptr;
}

PyObject* sumRequirements(CompoundFalloffObject* falloff) {
    PyObject* requirements = reinterpret_cast<SumCompound*>(falloff)->requirements;
    // The fallback goes through the base's table, not the object's own: in sumTable this slot is
    // sumRequirements itself, and calling it would recurse without end.
    if (requirements == nullptr || requirements == Py_None)
        return compoundFalloffTable->getClampingRequirements(falloff);
    // Makes a new list for each call from whatever iterable was given, so (True, False) becomes
    // [True, False]; a non-iterable raises TypeError.
    return PySequence_List(requirements);
}

PyObject* newSum(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* self = compoundFalloffType->tp_new(type, args, kwargs);
    // Both compound classes share this function, so the object's type picks the table. Python
    // subclasses of SumFalloff fall to sumTable.
    if (self != nullptr)
        reinterpret_cast<SumCompound*>(self)->base.table =
            PyObject_TypeCheck(self, &childrenOnlyType) ? &childrenOnlyTable : &sumTable;
    return self;
}

constexpr kv::Signature<3> sumSignature{"SumFalloff", {"children", "requirements", "clamped"}, 1};

// Children are stored as given (a list, or None to test a None dependency list).
int initSum(PyObject* self, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, 3> bound;
    if (!refuseSealed(self) || !sumSignature.bind(args, kwargs, bound)) return -1;
    auto* sum = reinterpret_cast<SumCompound*>(self);
    bool clamped = false;
    if (bound[2] != nullptr && !kv::toTruth(bound[2], clamped)) return -1;
    Py_XSETREF(sum->children, Py_NewRef(bound[0]));
    // A left-out argument is stored as None, which sumRequirements reads as a request for the
    // default.
    Py_XSETREF(sum->requirements, Py_NewRef(bound[1] != nullptr ? bound[1] : Py_None));
    sum->base.base.clamped = clamped;
    seal(self);
    return 0;
}

// Ignores its children's results; the constant shows plainly that this slot was the one called.
double evaluateOnly(CompoundFalloffObject*, double*) { return 7.0; }

PyObject* newEvaluateOnly(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* self = compoundFalloffType->tp_new(type, args, kwargs);
    if (self != nullptr) reinterpret_cast<CompoundFalloffObject*>(self)->table = &evaluateOnlyTable;
    return self;
}

// `visit` and `arg` must keep these names, because the Py_VISIT macro refers to them directly.
int traverseLeaf(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(reinterpret_cast<TestLeaf*>(self)->callback);
    return 0;
}

int clearLeaf(PyObject* self) {
    Py_CLEAR(reinterpret_cast<TestLeaf*>(self)->callback);
    return 0;
}

void releaseLeaf(PyObject* self) {
    // Untracking comes first, so the collector cannot meet a half-cleared object while dropping
    // references runs other code. The base's tp_dealloc goes last, as it ends the object's life.
    PyObject_GC_UnTrack(self);
    clearLeaf(self);
    baseFalloffType->tp_dealloc(self);
}

int traverseSum(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(reinterpret_cast<SumCompound*>(self)->children);
    Py_VISIT(reinterpret_cast<SumCompound*>(self)->requirements);
    return 0;
}

int clearSum(PyObject* self) {
    // Py_CLEAR nulls the field before releasing the reference, so code run by that release sees
    // null, which sumEvaluate accepts.
    Py_CLEAR(reinterpret_cast<SumCompound*>(self)->children);
    Py_CLEAR(reinterpret_cast<SumCompound*>(self)->requirements);
    return 0;
}

void releaseSum(PyObject* self) {
    PyObject_GC_UnTrack(self);
    clearSum(self);
    compoundFalloffType->tp_dealloc(self);
}

bool bind() {
    kv::Sibling falloffCore(kalvor::falloff_core::kModule);
    if (!kv::bindType<BaseFalloffObject>(falloffCore, "BaseFalloff", baseFalloffType, baseFalloffTable) ||
        !kv::bindType<CompoundFalloffObject>(falloffCore, "CompoundFalloff", compoundFalloffType,
                                             compoundFalloffTable))
        return false;
    // Copying the whole table keeps the base's function in every slot not replaced below.
    testLeafTable = *baseFalloffTable;
    testLeafTable.evaluate = leafEvaluate;
    sumTable = *compoundFalloffTable;
    sumTable.getDependencies = sumDependencies;
    sumTable.getClampingRequirements = sumRequirements;
    sumTable.evaluate = sumEvaluate;
    // Only getDependencies is replaced, so evaluate and the clamping requirements stay the base's.
    childrenOnlyTable = *compoundFalloffTable;
    childrenOnlyTable.getDependencies = sumDependencies;
    evaluateOnlyTable = *compoundFalloffTable;
    evaluateOnlyTable.evaluate = evaluateOnly;

    // Set at run time because the base type's address is known only after binding, and before
    // publishing because readying a type inherits from tp_base.
    testLeafType.tp_base = baseFalloffType;
    testLeafType.tp_new = kv::slot<newLeaf>();
    testLeafType.tp_init = kv::slot<initLeaf>();
    testLeafType.tp_traverse = kv::slot<traverseLeaf>();
    testLeafType.tp_clear = kv::slot<clearLeaf>();
    testLeafType.tp_dealloc = kv::slot<releaseLeaf>();
    sumType.tp_base = compoundFalloffType;
    sumType.tp_new = kv::slot<newSum>();
    sumType.tp_init = kv::slot<initSum>();
    sumType.tp_traverse = kv::slot<traverseSum>();
    sumType.tp_clear = kv::slot<clearSum>();
    sumType.tp_dealloc = kv::slot<releaseSum>();
    childrenOnlyType.tp_base = compoundFalloffType;
    childrenOnlyType.tp_new = kv::slot<newSum>();
    childrenOnlyType.tp_init = kv::slot<initSum>();
    childrenOnlyType.tp_traverse = kv::slot<traverseSum>();
    childrenOnlyType.tp_clear = kv::slot<clearSum>();
    childrenOnlyType.tp_dealloc = kv::slot<releaseSum>();
    evaluateOnlyType.tp_base = compoundFalloffType;
    // No tp_init or tp_dealloc is given, so those are inherited from the base compound.
    evaluateOnlyType.tp_new = kv::slot<newEvaluateOnly>();
    PyObject* module = PyImport_AddModule(kvtest::kModule);  // borrowed; entered before start-up
    // The chain stops at the first failure and returns false, leaving the later classes
    // unpublished.
    return module != nullptr && kv::publishType(module, &testLeafType, "TestLeaf", &testLeafTable) &&
           kv::publishType(module, &sumType, "SumFalloff", &sumTable) &&
           kv::publishType(module, &childrenOnlyType, "ChildrenOnlyCompound", &childrenOnlyTable) &&
           kv::publishType(module, &evaluateOnlyType, "EvaluateOnlyCompound", &evaluateOnlyTable);
}

// Just the terminating entry: this section contributes classes through bind and no functions.
const PyMethodDef methods[] = {{nullptr, nullptr, 0, nullptr}};

// Constructed during static initialisation, when only bind's address is needed; the base types are
// looked up once bind is called.
Register section({"falloffs", methods, bind});

}  // namespace
}  // namespace kvtest
