// kalvor.algorithms.interpolations.implementations: the curve library. Linear, the power classes and
// seven easing families, then the curves built from something else: mixed, Python-callable, cached
// and host-curve mapping.
#include "kalvor/algorithms/interpolations/implementations.hpp"

#include "kalvor/algorithms/interpolations/implementations/bounce.hpp"
#include "kalvor/algorithms/interpolations/implementations/cached.hpp"
#include "kalvor/algorithms/interpolations/implementations/easing.hpp"
#include "kalvor/algorithms/interpolations/implementations/host_curves.hpp"
#include "kalvor/algorithms/interpolations/implementations/mixed.hpp"

namespace kalvor::implementations {
namespace {

using LinearType = CurveType<"Linear", PlainCurveObject>;
using PowerInType = CurveType<"PowerIn", PowerInObject>;
using PowerOutType = CurveType<"PowerOut", PowerOutObject>;
using PowerInOutType = CurveType<"PowerInOut", PowerInOutObject>;
using MixedType = CurveType<"Mixed", MixedObject>;
using PyInterpolationType = CurveType<"PyInterpolation", PyInterpolationObject>;
using CachedType = CurveType<"CachedInterpolation", CachedInterpolationObject, CachedInterpolationTable>;
using FCurveMappingType = CurveType<"FCurveMapping", FCurveMappingObject>;

// Each evaluate slot is filled before its class is published, so no curve can be built on a table
// that is still empty. The layout given to evaluateAs, the one in the CurveType alias and the one
// used by the constructor must agree: PowerOutObject keeps a 32-bit factor after the exponent and
// PowerInOutObject a double, so a mismatch would read the wrong bytes.
bool publishLinearAndPowers(PyObject* module) {
    LinearType::table.evaluate = evaluateAs<PlainCurveObject, Linear::evaluate>;
    PowerInType::table.evaluate = evaluateAs<PowerInObject, powerIn>;
    PowerOutType::table.evaluate = evaluateAs<PowerOutObject, powerOut>;
    PowerInOutType::table.evaluate = evaluateAs<PowerInOutObject, powerInOut>;
    return publishClass<LinearType>(module, curves.type, kv::slot<construct<Linear, &LinearType::table>>()) &&
           publishClass<PowerInType>(module, curves.type,
                                     kv::slot<construct<Power<PowerInObject>, &PowerInType::table>>()) &&
           publishClass<PowerOutType>(module, curves.type,
                                      kv::slot<construct<Power<PowerOutObject>, &PowerOutType::table>>()) &&
           publishClass<PowerInOutType>(
               module, curves.type, kv::slot<construct<Power<PowerInOutObject>, &PowerInOutType::table>>());
}

// These curves hold references to other objects and take their values from them. Their evaluate
// functions take the core pointer and find their own layout themselves, so they go into the slots
// without evaluateAs.
bool publishComposites(PyObject* module) {
    MixedType::table.evaluate = evaluateMixed;
    PyInterpolationType::table.evaluate = evaluatePython;
    CachedType::table.evaluate = evaluateCached;
    // Second slot of the extended table: it resamples the original and swaps in a new list, so a
    // list handed out earlier through the cache property no longer feeds the curve.
    CachedType::table.updateCache = updateCache;
    FCurveMappingType::table.evaluate = evaluateFCurve;
    // Must be set before the class is published, because the interpreter turns tp_getset into
    // attributes when it readies the type; set later, cache would be missing.
    CachedType::type.tp_getset = cachedMembers;
    return publishClass<MixedType>(module, curves.type, kv::slot<construct<Mixed, &MixedType::table>>()) &&
           publishClass<PyInterpolationType>(
               module, curves.type, kv::slot<construct<PythonCurve, &PyInterpolationType::table>>()) &&
           publishClass<CachedType>(module, curves.type, kv::slot<construct<Cached, &CachedType::table>>()) &&
           publishClass<FCurveMappingType>(module, curves.type,
                                           kv::slot<construct<FCurveCurve, &FCurveMappingType::table>>());
}

bool startUp(PyObject* module) {
    // Has to come first: every class below takes curves.type as its base, and the import at the
    // end uses the fCurveName constant made here.
    if (!bindSiblings()) return false;
    // PyModule_GetDict only lends the dictionary, so a reference of our own is taken; a dictionary
    // kept from an earlier start is released.
    Py_XSETREF(moduleDict, Py_NewRef(PyModule_GetDict(module)));
    // The chain stops at the first failure, and classes published before it are not withdrawn
    // here. FCurve is imported into the module under the name that FCurveMapping looks up at each
    // construction.
    return publishLinearAndPowers(module) && Family<Exponential>::publish(module) &&
           Family<Circular>::publish(module) && Family<Elastic>::publish(module) &&
           Family<Bounce>::publish(module) && Family<Back>::publish(module) && Family<Sin>::publish(module) &&
           publishComposites(module) && kv::importName(module, "bpy.types", fCurveName.get());
}

}  // namespace
}  // namespace kalvor::implementations

KV_MODULE(implementations, kalvor::implementations)
