// kalvor.data_structures.splines.spline_core: the abstract Spline, its method table and what it
// implements once for every kind on top of the kinds' own operations.
#include "kalvor/data_structures/splines/spline_core.hpp"

#include "kalvor/data_structures/splines/spline_core/basics.hpp"
#include "kalvor/data_structures/splines/spline_core/construction.hpp"
#include "kalvor/data_structures/splines/spline_core/evaluation.hpp"
#include "kalvor/data_structures/splines/spline_core/length.hpp"
#include "kalvor/data_structures/splines/spline_core/projection.hpp"
#include "kalvor/data_structures/splines/spline_core/uniform.hpp"

namespace kalvor::spline_core {
namespace {

// Assembles the abstract Spline type and makes it reachable in two ways: native callers go through
// the table filled here, Python callers through the method and attribute arrays, and both arrive
// at the same operations. startUp drives it all: it interns the names, fills the table, completes
// the type's slots, publishes type and table together, and then binds the functions borrowed from
// sibling modules. A slot added to SplineTable needs an assignment here as well as an entry in
// kSlotNames.
void fillTable(SplineTable& t) {
    t.copy = copy;
    t.markChanged = markChanged;
    t.isEvaluable = isEvaluable;
    t.transform = transform;
    t.getLength = getLength;
    t.getPartialLength = getPartialLength;
    t.project = project;
    t.projectExtended = projectExtended;
    t.project_LowLevel = project_LowLevel;
    t.getTrimmedCopy = getTrimmedCopy;
    t.getTrimmedCopy_LowLevel = getTrimmedCopy_LowLevel;
    t.toUniformParameter = toUniformParameter;
    t.toUniformParameter_LowLevel = toUniformParameter_LowLevel;
    t.ensureUniformConverter = ensureUniformConverter;
    t.updateUniformParameters = updateUniformParameters;
    t.checkUniformConverter = checkUniformConverter;
    // One template serves four sampling slots; the tag selects plain or uniform parameters and
    // points or tangents. The four evaluate slots below are built the same way.
    t.getSamples = samplesMember<Plain>;
    t.getTangentSamples = samplesMember<Tangent>;
    t.getUniformSamples = samplesMember<Uniform>;
    t.getUniformTangentSamples = samplesMember<UniformTangent>;
    // Only the point forms have a native sampling slot. For tangents a native caller can hand
    // evaluateTangent_LowLevel to sampleEvaluationFunction_LowLevel.
    t.getSamples_LowLevel = getSamples_LowLevel;
    t.getUniformSamples_LowLevel = getUniformSamples_LowLevel;
    t.sampleEvaluationFunction = sampleEvaluationFunction;
    t.sampleEvaluationFunction_LowLevel = sampleEvaluationFunction_LowLevel;
    t.evaluate = evaluateMember<Plain>;
    t.evaluateTangent = evaluateMember<Tangent>;
    t.evaluateUniform = evaluateMember<Uniform>;
    t.evaluateUniformTangent = evaluateMember<UniformTangent>;
    t.evaluateEvaluationFunction = evaluateEvaluationFunction;
    // This and evaluateTangent_LowLevel only report NotImplementedError here, so a kind has to put
    // its own functions in these slots.
    t.evaluate_LowLevel = evaluate_LowLevel;
    t.evaluateTangent_LowLevel = evaluateTangent_LowLevel;
    // BatchSampler::install compares a kind's entry with the one in its base table: only while
    // both are the same function, and toUniformParameter_LowLevel matches too, does it write
    // uniform sampling out in blocks.
    t.evaluateUniform_LowLevel = evaluateUniform_LowLevel;
    t.evaluateUniformTangent_LowLevel = evaluateUniformTangent_LowLevel;
}

// type has no setter, so assigning to it from Python raises AttributeError. The all-null entry
// ends the array.
PyGetSetDef attributes[] = {
    {"cyclic", kv::slot<getCyclic>(), kv::slot<setCyclic>(), nullptr, nullptr},
    {"type", kv::slot<getType>(), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The interpreter passes these methods a plain C array of arguments and a tuple of keyword names.
// Methods marked METH_O or METH_NOARGS take no keywords, and the interpreter checks their argument
// count itself.
constexpr int kKeywords = METH_FASTCALL | METH_KEYWORDS;

// The _LowLevel operations, updateUniformParameters, checkUniformConverter and the two that take
// an evaluation function have no entry, so they are reachable only through the table. Each flag
// must agree with the signature of its function, since CPython chooses the calling form from the
// flag alone.
PyMethodDef methods[] = {
    {"copy", kv::method<pyCopy>(), METH_NOARGS, nullptr},
    {"markChanged", kv::method<pyMarkChanged>(), METH_NOARGS, nullptr},
    {"isEvaluable", kv::method<pyIsEvaluable>(), METH_NOARGS, nullptr},
    {"transform", kv::method<pyTransform>(), METH_O, nullptr},
    {"getLength", kv::method<pyGetLength>(), kKeywords, kv::methodDoc<lengthSignature>},
    {"getPartialLength", kv::method<pyGetPartialLength>(), kKeywords, kv::methodDoc<partialLengthSignature>},
    {"project", kv::method<pyProject>(), METH_O, nullptr},
    {"projectExtended", kv::method<pyProjectExtended>(), METH_O, nullptr},
    {"getTrimmedCopy", kv::method<pyGetTrimmedCopy>(), kKeywords, kv::methodDoc<trimmedCopySignature>},
    {"ensureUniformConverter", kv::method<pyEnsureUniformConverter>(), METH_O, nullptr},
    {"toUniformParameter", kv::method<pyToUniformParameter>(), METH_O, nullptr},
    {"getSamples", kv::method<pySamplesMember<Plain>>(), kKeywords, kv::methodDoc<samplesSignature<Plain>>},
    {"getTangentSamples", kv::method<pySamplesMember<Tangent>>(), kKeywords,
     kv::methodDoc<samplesSignature<Tangent>>},
    {"getUniformSamples", kv::method<pySamplesMember<Uniform>>(), kKeywords,
     kv::methodDoc<samplesSignature<Uniform>>},
    {"getUniformTangentSamples", kv::method<pySamplesMember<UniformTangent>>(), kKeywords,
     kv::methodDoc<samplesSignature<UniformTangent>>},
    {"evaluate", kv::method<pyEvaluateMember<Plain>>(), METH_O, nullptr},
    {"evaluateTangent", kv::method<pyEvaluateMember<Tangent>>(), METH_O, nullptr},
    {"evaluateUniform", kv::method<pyEvaluateMember<Uniform>>(), METH_O, nullptr},
    {"evaluateUniformTangent", kv::method<pyEvaluateMember<UniformTangent>>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Looks up each borrowed function by its name in the sibling module and stores it in bound. The
// chain stops at the first failure and leaves the later fields unbound, so a false result means
// that bound must not be used.
bool bindSiblings() {
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling listsModule(lists::kModule);
    kv::Sibling listMath(list_math::kModule);
    kv::Sibling conversionModule(conversion::kModule);
    kv::Sibling vectorModule(vector::kModule);
    kv::Sibling geometryModule(geometry::kModule);
    return bound.floatLists.bind(coreLists, "FloatList") &&
           bound.vectorLists.bind(coreLists, "Vector3DList") &&
           listsModule.function("findListSegment_LowLevel", bound.findListSegment_LowLevel) &&
           listMath.function("distanceSumOfVector3DList", bound.distanceSumOfVector3DList) &&
           conversionModule.function("toVector3", bound.toVector3) &&
           conversionModule.function("toPyVector3", bound.toPyVector3) &&
           vectorModule.function("distanceSquaredVec3", bound.distanceSquaredVec3) &&
           geometryModule.function("findNearestLineParameter", bound.findNearestLineParameter);
}

// The slots, methods and attributes are set before the type is published, because CPython builds a
// type's dictionary from these arrays when it makes the type ready, and arrays assigned afterwards
// would not show up. Returns false as soon as a step fails.
bool startUp(PyObject* module) {
    if (!names.make()) return false;
    fillTable(splineTable);
    splineType.tp_new = kv::slot<construct>();
    splineType.tp_init = kv::slot<initialise>();
    splineType.tp_traverse = kv::slot<traverse>();
    splineType.tp_clear = kv::slot<clear>();
    splineType.tp_dealloc = kv::slot<release>();
    splineType.tp_getset = attributes;
    splineType.tp_methods = methods;
    // Binding is tried only once the type has been published, and both must succeed for the module
    // to start.
    return kv::publishType(module, &splineType, "Spline", &splineTable) && bindSiblings();
}

}  // namespace
}  // namespace kalvor::spline_core

// Stands outside the namespaces and so takes the full name; what the unnamed namespace holds can
// still be reached through it within this source file.
KV_MODULE(spline_core, kalvor::spline_core)
