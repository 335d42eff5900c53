// kalvor.data_structures.splines.cubic_spline: the spline of cubic Bezier segments. Every operation
// reads the shared lists afresh: whoever else holds them can change them between calls.
#include "kalvor/data_structures/splines/cubic_spline.hpp"

#include "kalvor/data_structures/splines/cubic_spline/construction.hpp"
#include "kalvor/data_structures/splines/cubic_spline/evaluation.hpp"
#include "kalvor/data_structures/splines/cubic_spline/operations.hpp"
#include "kalvor/data_structures/splines/cubic_spline/projection.hpp"
#include "kalvor/data_structures/splines/cubic_spline/smooth.hpp"
#include "kalvor/data_structures/splines/cubic_spline/state.hpp"
#include "kalvor/data_structures/splines/cubic_spline/trimming.hpp"
#include "kalvor/data_structures/splines/spline_core/kind_points.hpp"

namespace kalvor::cubic_spline {
namespace {

// Assembles the spline type and its module from the functions defined in the included headers.
// startUp makes the names and binds the sibling modules, builds the native table on top of
// Spline's, fills the type's slots, and then publishes the type, the free functions and the
// imported names. The order matters, since the table and the base class both come from the bound
// Spline module. A step that fails ends the start-up with false.
PyGetSetDef attributes[] = {
    {"points", kv::slot<getList<&CubicSplineObject::points>>(), nullptr, nullptr, nullptr},
    {"leftHandles", kv::slot<getList<&CubicSplineObject::leftHandles>>(), nullptr, nullptr, nullptr},
    {"rightHandles", kv::slot<getList<&CubicSplineObject::rightHandles>>(), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// These flags fix the C signature: an argument array, its count and a tuple of keyword names. A
// function listed with them must have that shape.
constexpr int kKeywords = METH_FASTCALL | METH_KEYWORDS;

PyMethodDef methods[] = {
    {"appendPoint", kv::method<pyAppendPoint>(), kKeywords, kv::methodDoc<appendPointSignature>},
    {"copy", kv::method<pyCopy>(), METH_NOARGS, nullptr},
    {"transform", kv::method<pyTransform>(), METH_O, nullptr},
    {"isEvaluable", kv::method<pyIsEvaluable>(), METH_NOARGS, nullptr},
    {"calculateSmoothHandles", kv::method<pyCalculateSmoothHandles>(), kKeywords,
     kv::methodDoc<smoothHandlesSignature>},
    {"getTrimmedCopy_LowLevel", kv::method<pyGetTrimmedCopy_LowLevel>(), kKeywords,
     kv::methodDoc<trimmedCopySignature>},
    {nullptr, nullptr, 0, nullptr},
};

// Spline's table, then the slots CubicSpline replaces and its own, in slot order.
void fillTable(CubicSplineTable& t, const SplineTable& base) {
    // Copies Spline's slots by value, so those not replaced below keep Spline's implementation. It
    // must stay first, as it would overwrite the replacements, and later changes to Spline's table
    // do not reach this copy.
    static_cast<SplineTable&>(t) = base;
    t.copy = copy;
    t.isEvaluable = isEvaluable;
    t.transform = transform;
    t.project_LowLevel = project_LowLevel;
    t.getTrimmedCopy_LowLevel = getTrimmedCopy_LowLevel;
    t.evaluate_LowLevel = evaluate_LowLevel;
    t.evaluateTangent_LowLevel = evaluateTangent_LowLevel;

    t.appendPoint = appendPoint;
    t.getSegmentData = getSegmentData;
    t.calculateSmoothHandles = calculateSmoothHandles;
    t.getSegmentAmount = getSegmentAmount;
    t.copyCubic = copyCubic;
    t.getTrimmedCopyCubic_LowLevel = getTrimmedCopyCubic_LowLevel;
}

bool bindSiblings() {
    kv::Sibling splineCore(spline_core::kModule);
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling listsModule(lists::kModule);
    kv::Sibling vectorModule(vector::kModule);
    kv::Sibling conversionModule(conversion::kModule);
    // The chain stops at the first name that cannot be bound, leaving the rest of bound unfilled,
    // so nothing may use bound unless this returned true.
    return kv::bindType<SplineObject>(splineCore, "Spline", bound.splineType, bound.splineTable) &&
           bound.vectorLists.bind(coreLists, "Vector3DList") &&
           listsModule.function("findListSegment_LowLevel", bound.findListSegment_LowLevel) &&
           vectorModule.function("subVec3", bound.subVec3) &&
           vectorModule.function("lengthVec3", bound.lengthVec3) &&
           vectorModule.function("normalizeVec3_InPlace", bound.normalizeVec3_InPlace) &&
           conversionModule.function("toPyVector3", bound.toPyVector3);
}

bool publishFunctions(PyObject* module) {
    // The template arguments are the function types declared in the public header, so native
    // importers can use the same aliases for the signatures.
    kv::Exports e(module);
    return e.function<CalculateSmoothControlPoints>("calculateSmoothControlPoints",
                                                    calculateSmoothControlPoints) &&
           e.function<TrimSegment>("calcRightTrimmedSegment", calcRightTrimmedSegment) &&
           e.function<TrimSegment>("calcLeftTrimmedSegment", calcLeftTrimmedSegment);
}

// The module body: the names the projection reads from the module's namespace.
bool runBody(PyObject* module) {
    if (!kv::importName(module, "numpy.polynomial", "Polynomial") ||
        !kv::importName(module, "mathutils", "Vector"))
        return false;
    // A strong reference keeps the module, and with it the namespace holding Polynomial and
    // Vector, alive for the projection. It is taken only once both imports have succeeded.
    bound.module = Py_NewRef(module);
    return true;
}

bool startUp(PyObject* module) {
    // Must succeed before anything below: fillTable dereferences bound.splineTable, and tp_base
    // needs bound.splineType.
    if (!names.make() || !bindSiblings()) return false;
    fillTable(cubicSplineTable, *bound.splineTable);
    // Runs after fillTable, whose opening copy rewrites all the Spline slots and would undo
    // anything installed earlier.
    spline_core::BatchSampler<spline_core::CubicPoints>::install(cubicSplineTable, *bound.splineTable);
    // The base type lives in another module and is known only at run time, so it is set here,
    // before the type is published and inherits from it.
    cubicSplineType.tp_base = bound.splineType;
    cubicSplineType.tp_new = kv::slot<construct>();
    cubicSplineType.tp_doc = kv::classDoc<constructorSignature>;
    cubicSplineType.tp_init = kv::slot<initialise>();
    cubicSplineType.tp_traverse = kv::slot<traverse>();
    cubicSplineType.tp_clear = kv::slot<clear>();
    cubicSplineType.tp_dealloc = kv::slot<release>();
    cubicSplineType.tp_getset = attributes;
    cubicSplineType.tp_methods = methods;
    return kv::publishType(module, &cubicSplineType, "CubicSpline", &cubicSplineTable) &&
           publishFunctions(module) && runBody(module);
}

}  // namespace
}  // namespace kalvor::cubic_spline

KV_MODULE(cubic_spline, kalvor::cubic_spline)
