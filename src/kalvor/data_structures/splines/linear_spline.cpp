// kalvor.data_structures.splines.linear_spline: the polyline spline. Every operation reads the
// shared point list afresh: whoever else holds it can change it between calls.
#include "kalvor/data_structures/splines/linear_spline.hpp"

#include "kalvor/data_structures/splines/linear_spline/construction.hpp"
#include "kalvor/data_structures/splines/linear_spline/evaluation.hpp"
#include "kalvor/data_structures/splines/linear_spline/length.hpp"
#include "kalvor/data_structures/splines/linear_spline/operations.hpp"
#include "kalvor/data_structures/splines/linear_spline/projection.hpp"
#include "kalvor/data_structures/splines/linear_spline/trimming.hpp"
#include "kalvor/data_structures/splines/spline_core/kind_points.hpp"

namespace kalvor::linear_spline {
namespace {

// Builds the LinearSpline type on top of Spline, which lives in another module. startUp interns
// the names and binds the sibling modules first, because the function table starts as a copy of
// Spline's and the type inherits from Spline's type. It then fills the table, installs the batch
// sampler, completes the type's slots and publishes type and table together. Python calls arrive
// through the method and attribute arrays, native calls through the table. The points attribute
// has no setter, so Python can change the list's content but cannot assign another list.
PyGetSetDef attributes[] = {
    {"points", kv::slot<getPoints>(), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Only getLength binds keywords; the METH_O entries take exactly one positional argument.
PyMethodDef methods[] = {
    {"appendPoint", kv::method<pyAppendPoint>(), METH_O, nullptr},
    {"copy", kv::method<pyCopy>(), METH_NOARGS, nullptr},
    {"transform", kv::method<pyTransform>(), METH_O, nullptr},
    {"getLength", kv::method<pyGetLength>(), METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<lengthSignature>},
    {"isEvaluable", kv::method<pyIsEvaluable>(), METH_NOARGS, nullptr},
    {"getUniformParameters", kv::method<pyGetUniformParameters>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Spline's table, then the slots LinearSpline replaces and its own, in slot order.
void fillTable(LinearSplineTable& t, const SplineTable& base) {
    // The whole Spline part is copied first, so a slot not assigned below keeps Spline's function.
    // Moved further down, this copy would undo the replacements.
    static_cast<SplineTable&>(t) = base;
    t.copy = copy;
    t.isEvaluable = isEvaluable;
    t.transform = transform;
    t.getLength = getLength;
    t.project_LowLevel = project_LowLevel;
    t.getTrimmedCopy_LowLevel = getTrimmedCopy_LowLevel;
    t.evaluate_LowLevel = evaluate_LowLevel;
    t.evaluateTangent_LowLevel = evaluateTangent_LowLevel;

    t.getUniformParameters = getUniformParameters;
    t.getSegmentAmount = getSegmentAmount;
    t.copyLinear = copyLinear;
    t.getTrimmedCopyLinear_LowLevel = getTrimmedCopyLinear_LowLevel;
}

// The chain stops at the first name that cannot be bound, and startUp then gives up before it uses
// any of the pointers.
bool bindSiblings() {
    kv::Sibling splineCore(spline_core::kModule);
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling listsModule(lists::kModule);
    kv::Sibling listMath(list_math::kModule);
    kv::Sibling vectorModule(vector::kModule);
    kv::Sibling geometryModule(geometry::kModule);
    // Fills both the type and the table of Spline, which startUp dereferences and inherits from.
    return kv::bindType<SplineObject>(splineCore, "Spline", bound.splineType, bound.splineTable) &&
           bound.floatLists.bind(coreLists, "FloatList") &&
           bound.vectorLists.bind(coreLists, "Vector3DList") &&
           listsModule.function("findListSegment_LowLevel", bound.findListSegment_LowLevel) &&
           listMath.function("distanceSumOfVector3DList", bound.distanceSumOfVector3DList) &&
           vectorModule.function("subVec3", bound.subVec3) &&
           vectorModule.function("mixVec3", bound.mixVec3) &&
           vectorModule.function("distanceVec3", bound.distanceVec3) &&
           vectorModule.function("distanceSquaredVec3", bound.distanceSquaredVec3) &&
           geometryModule.function("findNearestLineParameter", bound.findNearestLineParameter);
}

bool startUp(PyObject* module) {
    if (!names.make() || !bindSiblings()) return false;
    fillTable(linearSplineTable, *bound.splineTable);
    // Has to follow fillTable, whose copy of Spline's slots would overwrite shared slots set
    // earlier.
    spline_core::BatchSampler<spline_core::LinearPoints>::install(linearSplineTable, *bound.splineTable);
    // Spline's type is known only once bindSiblings has run, so the base is set here at run time,
    // before the type is published.
    linearSplineType.tp_base = bound.splineType;
    linearSplineType.tp_new = kv::slot<construct>();
    linearSplineType.tp_doc = kv::classDoc<constructorSignature>;
    linearSplineType.tp_init = kv::slot<initialise>();
    linearSplineType.tp_traverse = kv::slot<traverse>();
    linearSplineType.tp_clear = kv::slot<clear>();
    linearSplineType.tp_dealloc = kv::slot<release>();
    linearSplineType.tp_getset = attributes;
    linearSplineType.tp_methods = methods;
    // Comes last, so that nobody can obtain the type before its slots and table are complete.
    return kv::publishType(module, &linearSplineType, "LinearSpline", &linearSplineTable);
}

}  // namespace
}  // namespace kalvor::linear_spline

KV_MODULE(linear_spline, kalvor::linear_spline)
