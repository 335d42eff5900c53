/*
 * Passes the strength of one child falloff through an interpolation curve and returns the curve's
 * value. The constructor checks and stores both objects, takes over the curve's clamped flag and
 * seals the result. For an evaluation the child is reported as the single dependency, its strength
 * is required to be clamped, and evaluate then receives it as the first result. At start-up the
 * type is defined and both core modules are bound before the function table is completed and
 * published.
 */
#include "kalvor/nodes/falloff/eased_falloff.hpp"

#include "kalvor/data_structures/interpolation_core.hpp"
#include "kalvor/nodes/falloff/falloff_node.hpp"
#include "kit/kit.hpp"

namespace kalvor::eased_falloff {
namespace {

using falloff_core::CompoundFalloffObject;
using interpolation_core::InterpolationCoreObject;

PyTypeObject easedFalloffType =
    kv::makeType(kv::qualified<kModule, "EasedFalloff">, sizeof(EasedFalloffObject),
                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
falloff_node::CompoundClass compoundClass;
interpolation_core::CurveClass curveClass;

EasedFalloffObject* self(PyObject* object) { return reinterpret_cast<EasedFalloffObject*>(object); }

// The list has one entry because there is one dependency: True asks for the child's strength to be
// clamped before evaluate sees it.
PyObject* getClampingRequirements(CompoundFalloffObject*) { return Py_BuildValue("[O]", Py_True); }

// The curve may run Python code (a callable curve); it is held for the call so that nothing that
// code does can free it underneath.
double evaluate(CompoundFalloffObject* compound, double* dependencyResults) {
    kv::Ref curve = kv::Ref::borrow(reinterpret_cast<EasedFalloffObject*>(compound)->interpolation);
    // The curve is null only if the constructor did not complete, for instance in a subclass that
    // skips it. A double result cannot carry a Python error, so the error is raised, reported as
    // unraisable at once, and the strength becomes 0.0.
    if (!curve) {
        falloff_core::requireChild(nullptr, "interpolation");
        kv::reportUnraisable(kv::qualified<kModule, "EasedFalloff", "evaluate">);
        return 0.0;
    }
    // Index 0 is the child's strength, as singleDependency reports only the falloff field.
    return reinterpret_cast<InterpolationCoreObject*>(curve.get())->evaluate(dependencyResults[0]);
}

PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* object = compoundClass.allocate(type, args, kwargs);
    if (object == nullptr) return nullptr;
    EasedFalloffObject* falloff = self(object);
    // Null marks both fields as not yet set; evaluate tests for it, and Py_XSETREF in the
    // constructor accepts it.
    falloff->falloff = nullptr;
    falloff->interpolation = nullptr;
    return object;
}

constexpr kv::Signature<2> signature{"EasedFalloff", {"falloff", "interpolation"}, 2};

int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    // An object that has been sealed is refused before its arguments are even read.
    if (!falloff_core::refuseSealed(object)) return -1;
    std::array<PyObject*, 2> bound;
    if (!signature.bind(args, kwargs, bound)) return -1;
    auto [child, curve] = bound;
    // Both arguments are checked before either is stored, so a wrong curve leaves the old fields
    // untouched.
    if (!compoundClass.checkFalloff("falloff", child)) return -1;
    if (!curveClass.check(curve)) {
        kv::raiseArgumentType("interpolation", curveClass.type, curve);
        return -1;
    }
    EasedFalloffObject* falloff = self(object);
    Py_XSETREF(falloff->falloff, Py_NewRef(child));
    Py_XSETREF(falloff->interpolation, Py_NewRef(curve));
    // The evaluator clamps the child's strength, so only the curve decides.
    falloff->base.base.clamped = reinterpret_cast<InterpolationCoreObject*>(curve)->clamped != 0;
    // Sealed only after the clamped flag is set, because that flag depends on the curve just
    // stored.
    falloff_core::seal(object);
    return 0;
}

using References =
    falloff_node::HeldReferences<EasedFalloffObject, &compoundClass.baseType,
                                 &EasedFalloffObject::falloff,
                                 &EasedFalloffObject::interpolation>;

// The node: a falloff and a curve in, the eased falloff out.
PyObject* pyCreate(PyObject* node, PyObject*) {
    if (!kv::newInput(node, "Falloff", "Falloff", "inFalloff") ||
        !kv::newInput(node, "Interpolation", "Interpolation", "interpolation",
                      {{"defaultDrawType", "PROPERTY_ONLY"}}) ||
        !kv::newOutput(node, "Falloff", "Falloff", "outFalloff"))
        return nullptr;
    return kv::newNone();
}

constexpr kv::Signature<2> executeSignature{"execute", {"falloff", "interpolation"}, 2};
// The shared template supplies the method table from the create function, the type to build and
// the argument names.
const PyMethodDef* const nodeMethods =
    falloff_node::nodeMethods<pyCreate, &easedFalloffType, executeSignature>;

bool startUp(PyObject* module) {
    // Set before anything else because Python derives __doc__ from tp_doc when it readies a type.
    easedFalloffType.tp_doc = kv::classDoc<signature>;
    kv::Sibling falloffCore(falloff_core::kModule);
    if (!compoundClass.define(falloffCore, easedFalloffType, kv::slot<construct>(), kv::slot<initialise>()))
        return false;
    kv::Sibling interpolationCore(interpolation_core::kModule);
    if (!curveClass.bind(interpolationCore)) return false;
    // These entries must be in place before publishType hands out the table's address. The table
    // has static storage, so that address stays valid.
    compoundClass.table.getDependencies =
        falloff_node::singleDependency<EasedFalloffObject, &EasedFalloffObject::falloff>;
    compoundClass.table.getClampingRequirements = getClampingRequirements;
    compoundClass.table.evaluate = evaluate;
    References::install(easedFalloffType);
    if (!kv::publishType(module, &easedFalloffType, "EasedFalloff", &compoundClass.table)) return false;
    return kv::publishNodeClass(module, {.name = "EasedFalloffNode",
                                         .label = "Eased Falloff",
                                         .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::eased_falloff

KV_MODULE(eased_falloff, kalvor::eased_falloff)
