// kalvor.data_structures.splines.cubic_spline: the spline of cubic Bezier segments. Every operation
// reads the shared lists afresh: whoever else holds them can change them between calls.
#include "kalvor/data_structures/splines/cubic_spline.hpp"

#include "kalvor/data_structures/splines/cubic_spline/evaluation.hpp"
#include "kalvor/data_structures/splines/cubic_spline/operations.hpp"
#include "kalvor/data_structures/splines/cubic_spline/projection.hpp"
#include "kalvor/data_structures/splines/cubic_spline/smooth.hpp"
#include "kalvor/data_structures/splines/cubic_spline/state.hpp"
#include "kalvor/data_structures/splines/cubic_spline/trimming.hpp"
#include "kalvor/data_structures/splines/spline_core/kind_points.hpp"

#include <array>

namespace kalvor::cubic_spline {
namespace {

// ---- construction and the collector

// Fresh empty lists from the start: native callers never meet a spline without them.
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    kv::Ref object = kv::Ref::steal(bound.splineType->tp_new(type, args, kwargs));
    if (!object) return nullptr;
    CubicSplineObject* self = asCubic(object.get());
    self->base.table = &cubicSplineTable;
    Py_SETREF(self->base.type, Py_NewRef(names.bezier.get()));
    for (Vector3DList** field : {&self->points, &self->leftHandles, &self->rightHandles}) {
        *field = newVectorList();
        if (*field == nullptr) return nullptr;
    }
    return object.release();
}

constexpr kv::Signature<4> constructorSignature{
    "CubicSpline", {"points", "leftHandles", "rightHandles", "cyclic"}, {"None", "None", "None", "False"}};
constexpr const char* kListArguments[] = {"points", "leftHandles", "rightHandles"};

int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, 4> given;
    if (!constructorSignature.bind(args, kwargs, given)) return -1;
    bool cyclic = false;
    if (given[3] != nullptr && !kv::toTruth(given[3], cyclic)) return -1;
    for (std::size_t i = 0; i < 3; ++i)
        if (given[i] != nullptr && given[i] != Py_None && !bound.vectorLists.check(given[i])) {
            kv::raiseArgumentType(kListArguments[i], bound.vectorLists.type, given[i]);
            return -1;
        }
    std::array<kv::Ref, 3> lists;
    for (std::size_t i = 0; i < 3; ++i) {
        if (given[i] == nullptr || given[i] == Py_None)
            lists[i] = kv::Ref::steal(reinterpret_cast<PyObject*>(newVectorList()));
        else
            lists[i] = kv::Ref::borrow(given[i]);
        if (!lists[i]) return -1;
    }
    Py_ssize_t n = HeldLists::list(lists[0])->length;
    if (HeldLists::list(lists[1])->length != n || HeldLists::list(lists[2])->length != n) {
        kv::raise(PyExc_ValueError, "list lengths have to be equal");
        return -1;
    }
    CubicSplineObject* self = asCubic(object);
    Py_SETREF(self->points, reinterpret_cast<Vector3DList*>(lists[0].release()));
    Py_SETREF(self->leftHandles, reinterpret_cast<Vector3DList*>(lists[1].release()));
    Py_SETREF(self->rightHandles, reinterpret_cast<Vector3DList*>(lists[2].release()));
    self->base.cyclic = cyclic;
    markChanged(self);
    return 0;
}

int traverse(PyObject* object, visitproc visit, void* arg) {
    if (int stop = bound.splineType->tp_traverse(object, visit, arg)) return stop;
    CubicSplineObject* self = asCubic(object);
    Py_VISIT(self->points);
    Py_VISIT(self->leftHandles);
    Py_VISIT(self->rightHandles);
    return 0;
}

// Breaking a cycle lets go of the lists, but leaves empty ones in their place.
int clear(PyObject* object) {
    bound.splineType->tp_clear(object);
    CubicSplineObject* self = asCubic(object);
    for (Vector3DList** field : {&self->points, &self->leftHandles, &self->rightHandles}) {
        if (Vector3DList* fresh = newVectorList())
            Py_SETREF(*field, fresh);
        else
            PyErr_Clear();
    }
    return 0;
}

void release(PyObject* object) {
    PyObject_GC_UnTrack(object);
    CubicSplineObject* self = asCubic(object);
    Py_CLEAR(self->points);
    Py_CLEAR(self->leftHandles);
    Py_CLEAR(self->rightHandles);
    bound.splineType->tp_dealloc(object);
}

// ---- Python-only members

template <Vector3DList* CubicSplineObject::*Field>
PyObject* getList(PyObject* object, void*) {
    return Py_NewRef((asCubic(object)->*Field)->object());
}

PyGetSetDef attributes[] = {
    {"points", kv::slot<getList<&CubicSplineObject::points>>(), nullptr, nullptr, nullptr},
    {"leftHandles", kv::slot<getList<&CubicSplineObject::leftHandles>>(), nullptr, nullptr, nullptr},
    {"rightHandles", kv::slot<getList<&CubicSplineObject::rightHandles>>(), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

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

// Spline's slots where CubicSpline keeps them, its own where it replaces them.
void fillTable(CubicSplineTable& t, const SplineTable& base) {
    t.copy = copy;
    t.markChanged = base.markChanged;
    t.isEvaluable = isEvaluable;
    t.transform = transform;
    t.getLength = base.getLength;
    t.getPartialLength = base.getPartialLength;
    t.project = base.project;
    t.projectExtended = base.projectExtended;
    t.project_LowLevel = project_LowLevel;
    t.getTrimmedCopy = base.getTrimmedCopy;
    t.getTrimmedCopy_LowLevel = getTrimmedCopy_LowLevel;
    t.toUniformParameter = base.toUniformParameter;
    t.toUniformParameter_LowLevel = base.toUniformParameter_LowLevel;
    t.ensureUniformConverter = base.ensureUniformConverter;
    t.updateUniformParameters = base.updateUniformParameters;
    t.checkUniformConverter = base.checkUniformConverter;
    t.getSamples = base.getSamples;
    t.getTangentSamples = base.getTangentSamples;
    t.getUniformSamples = base.getUniformSamples;
    t.getUniformTangentSamples = base.getUniformTangentSamples;
    t.getSamples_LowLevel = base.getSamples_LowLevel;
    t.getUniformSamples_LowLevel = base.getUniformSamples_LowLevel;
    t.sampleEvaluationFunction = base.sampleEvaluationFunction;
    t.sampleEvaluationFunction_LowLevel = base.sampleEvaluationFunction_LowLevel;
    t.evaluate = base.evaluate;
    t.evaluateTangent = base.evaluateTangent;
    t.evaluateUniform = base.evaluateUniform;
    t.evaluateUniformTangent = base.evaluateUniformTangent;
    t.evaluateEvaluationFunction = base.evaluateEvaluationFunction;
    t.evaluate_LowLevel = evaluate_LowLevel;
    t.evaluateTangent_LowLevel = evaluateTangent_LowLevel;
    t.evaluateUniform_LowLevel = base.evaluateUniform_LowLevel;
    t.evaluateUniformTangent_LowLevel = base.evaluateUniformTangent_LowLevel;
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
    return kv::bindType<SplineObject>(splineCore, "Spline", bound.splineType, bound.splineTable) &&
           bound.vectorLists.bind(coreLists, "Vector3DList") &&
           listsModule.function("findListSegment_LowLevel", bound.findListSegment_LowLevel) &&
           vectorModule.function("subVec3", bound.subVec3) &&
           vectorModule.function("lengthVec3", bound.lengthVec3) &&
           vectorModule.function("normalizeVec3_InPlace", bound.normalizeVec3_InPlace) &&
           conversionModule.function("toPyVector3", bound.toPyVector3);
}

bool publishFunctions(PyObject* module) {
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
    bound.module = Py_NewRef(module);
    return true;
}

bool startUp(PyObject* module) {
    if (!names.make() || !bindSiblings()) return false;
    fillTable(cubicSplineTable, *bound.splineTable);
    spline_core::BatchSampler<spline_core::CubicPoints>::install(cubicSplineTable, *bound.splineTable);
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
