// kalvor.data_structures.splines.linear_spline: the polyline spline. Every operation reads the
// shared point list afresh: whoever else holds it can change it between calls.
#include "kalvor/data_structures/splines/linear_spline.hpp"

#include "kalvor/data_structures/splines/spline_core/arguments.hpp"
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"
#include "kalvor/data_structures/splines/spline_core/kind_points.hpp"
#include "kalvor/math/geometry.hpp"
#include "kalvor/math/list_math.hpp"
#include "kalvor/math/vector.hpp"
#include "kalvor/utils/lists.hpp"
#include "kit/kit.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace kalvor::linear_spline {
namespace {

using core_lists::FloatList;
using core_lists::Vector3DList;
using spline_core::orDefault;

PyTypeObject linearSplineType = kv::makeType(kv::qualified<kModule, "LinearSpline">,
                                             sizeof(LinearSplineObject),
                                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
LinearSplineTable linearSplineTable{};

struct Bound {
    PyTypeObject* splineType = nullptr;
    const SplineTable* splineTable = nullptr;
    core_lists::ListClass<float> floatLists;
    core_lists::ListClass<Vector3> vectorLists;
    lists::FindListSegmentLowLevel* findListSegment_LowLevel = nullptr;
    list_math::DistanceSumOfVector3DList* distanceSumOfVector3DList = nullptr;
    vector::DoubleVectorFunction* subVec3 = nullptr;
    vector::MixFunction* mixVec3 = nullptr;
    vector::DistanceFunction* distanceVec3 = nullptr;
    vector::DistanceFunction* distanceSquaredVec3 = nullptr;
    geometry::FindNearestLineParameter* findNearestLineParameter = nullptr;
} bound;

struct Names {
    kv::Constant copy{kv::intern<"copy">};
    kv::Constant isEvaluable{kv::intern<"isEvaluable">};
    kv::Constant transform{kv::intern<"transform">};
    kv::Constant getLength{kv::intern<"getLength">};
    kv::Constant getUniformParameters{kv::intern<"getUniformParameters">};
    kv::Constant poly{kv::intern<"POLY">};

    bool make() {
        return kv::makeConstants({&copy, &isEvaluable, &transform, &getLength, &getUniformParameters, &poly});
    }
} names;

LinearSplineObject* asLinear(PyObject* object) { return reinterpret_cast<LinearSplineObject*>(object); }
LinearSplineObject* asLinear(SplineObject* spline) { return reinterpret_cast<LinearSplineObject*>(spline); }

void markChanged(LinearSplineObject* self) { self->base.table->markChanged(&self->base, false); }

Vector3DList* newPointList() {
    return reinterpret_cast<Vector3DList*>(PyObject_CallNoArgs(kv::asObject(bound.vectorLists.type)));
}

// ---- construction and the collector

PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    kv::Ref object = kv::Ref::steal(bound.splineType->tp_new(type, args, kwargs));
    if (!object) return nullptr;
    LinearSplineObject* self = asLinear(object.get());
    self->base.table = &linearSplineTable;
    Py_SETREF(self->base.type, Py_NewRef(names.poly.get()));
    self->points = newPointList();
    if (self->points == nullptr) return nullptr;
    return object.release();
}

constexpr kv::Signature<2> constructorSignature{"LinearSpline", {"points", "cyclic"}, {"None", "False"}};

int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, 2> given;
    if (!constructorSignature.bind(args, kwargs, given)) return -1;
    auto [points, cyclicValue] = given;
    bool cyclic = false;
    if (cyclicValue != nullptr && !kv::toTruth(cyclicValue, cyclic)) return -1;
    kv::Ref list;
    if (points == nullptr || points == Py_None) {
        list = kv::Ref::steal(reinterpret_cast<PyObject*>(newPointList()));
        if (!list) return -1;
    } else if (bound.vectorLists.check(points)) {
        list = kv::Ref::borrow(points);
    } else {
        kv::raiseArgumentType("points", bound.vectorLists.type, points);
        return -1;
    }
    LinearSplineObject* self = asLinear(object);
    self->base.cyclic = cyclic;
    Py_SETREF(self->points, reinterpret_cast<Vector3DList*>(list.release()));
    markChanged(self);
    return 0;
}

int traverse(PyObject* object, visitproc visit, void* arg) {
    Py_VISIT(asLinear(object)->points);
    return bound.splineType->tp_traverse(object, visit, arg);
}

// Breaking a cycle lets go of the points, but leaves a list in their place: native callers never
// meet a spline without one.
int clear(PyObject* object) {
    LinearSplineObject* self = asLinear(object);
    if (Vector3DList* fresh = newPointList())
        Py_SETREF(self->points, fresh);
    else
        PyErr_Clear();
    return bound.splineType->tp_clear(object);
}

void release(PyObject* object) {
    PyObject_GC_UnTrack(object);
    Py_CLEAR(asLinear(object)->points);
    bound.splineType->tp_dealloc(object);
}

// ---- the native evaluations

// The segment at `parameter`, or false below two points. The indices are kept inside the points:
// rounding of a huge count or a negative parameter from a native caller must not leave the list.
bool segmentAt(LinearSplineObject* self, float parameter, long* index, float& factor) {
    long n = self->points->length;
    if (n < 2) return false;
    bound.findListSegment_LowLevel(n, self->base.cyclic, parameter, index, &factor);
    index[0] = std::clamp(index[0], 0L, n - 1);
    index[1] = std::clamp(index[1], 0L, n - 1);
    return true;
}

// Hands the segment's two points and factor to `write`; zero below two points.
template <class Write>
void atSegment(SplineObject* spline, float parameter, Vector3* result, Write write) {
    LinearSplineObject* self = asLinear(spline);
    long index[2];
    float factor;
    if (!segmentAt(self, parameter, index, factor)) {
        *result = {0.0f, 0.0f, 0.0f};
        return;
    }
    Vector3* data = self->points->data;
    write(data + index[0], data + index[1], factor);
}

void evaluate_LowLevel(SplineObject* spline, float parameter, Vector3* result) {
    atSegment(spline, parameter, result,
              [result](Vector3* a, Vector3* b, float factor) { bound.mixVec3(result, a, b, factor); });
}

// The segment's whole direction: not normalised, not scaled by the segment count.
void evaluateTangent_LowLevel(SplineObject* spline, float parameter, Vector3* result) {
    atSegment(spline, parameter, result,
              [result](Vector3* a, Vector3* b, float) { bound.subVec3(result, b, a); });
}

// Wraps like the 32-bit count it is.
int getSegmentAmount(LinearSplineObject* self) {
    auto n = static_cast<std::uint32_t>(self->points->length);
    return static_cast<int>(n - 1u + static_cast<std::uint32_t>(self->base.cyclic != 0));
}

// ---- overridable operations

PyObject* copyLinear(LinearSplineObject* self, bool skipDispatch);
PyObject* pyCopy(PyObject* self, PyObject*) { return copyLinear(asLinear(self), true); }
PyObject* copyLinear(LinearSplineObject* self, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverride(self->object(), names.copy.get(), kv::method<pyCopy>()))
            return kv::checkedOverrideResult(*result, &linearSplineType, true);
    kv::Ref points = kv::Ref::borrow(self->points->object());
    kv::Ref copied = kv::Ref::steal(self->points->table()->copy(self->points, false));
    if (!copied) return nullptr;
    return PyObject_CallFunctionObjArgs(kv::asObject(&linearSplineType), copied.get(),
                                        self->base.cyclic ? Py_True : Py_False, nullptr);
}
PyObject* copy(SplineObject* self, bool skipDispatch) { return copyLinear(asLinear(self), skipDispatch); }

bool isEvaluable(SplineObject* self, bool skipDispatch);
PyObject* pyIsEvaluable(PyObject* self, PyObject*) {
    return PyBool_FromLong(isEvaluable(reinterpret_cast<SplineObject*>(self), true));
}
bool isEvaluable(SplineObject* self, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result =
                kv::runOverride(self->object(), names.isEvaluable.get(), kv::method<pyIsEvaluable>()))
            return spline_core::truthOrReport(*result, kv::qualified<kModule, "LinearSpline", "isEvaluable">);
    return asLinear(self)->points->length > 1;
}

PyObject* transform(SplineObject* self, PyObject* matrix, bool skipDispatch);
PyObject* pyTransform(PyObject* self, PyObject* matrix) {
    return transform(reinterpret_cast<SplineObject*>(self), matrix, true);
}
PyObject* transform(SplineObject* self, PyObject* matrix, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result =
                kv::runOverride(self->object(), names.transform.get(), kv::method<pyTransform>(), matrix))
            return *result;
    kv::Ref points = kv::Ref::borrow(asLinear(self)->points->object());
    kv::Ref done = kv::Ref::steal(PyObject_CallMethodOneArg(points.get(), names.transform.get(), matrix));
    if (!done) return nullptr;
    markChanged(asLinear(self));
    return kv::newNone();
}

// The exact length of the polyline; the resolution only exists for the shared signature.
double polylineLength(LinearSplineObject* self) {
    Vector3DList* points = self->points;
    double length = bound.distanceSumOfVector3DList(points);
    if (self->base.cyclic && points->length > 1)
        length += bound.distanceVec3(points->data, points->data + points->length - 1);
    return length;
}

double getLength(SplineObject* self, int resolution, bool skipDispatch);
constexpr kv::Signature<1> lengthSignature{"getLength", {"resolution"}, {"0"}};
PyObject* pyGetLength(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 1> given;
    int resolution;
    if (!lengthSignature.bind(args, nargs, kwnames, given) ||
        !orDefault(given[0], 0, resolution, spline_core::toInt32))
        return nullptr;
    return PyFloat_FromDouble(getLength(reinterpret_cast<SplineObject*>(self), resolution, true));
}
double getLength(SplineObject* self, int resolution, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.getLength.get(),
                                              kv::method<pyGetLength>(), resolution))
            return spline_core::floatOrReport(*result, kv::qualified<kModule, "LinearSpline", "getLength">);
    return polylineLength(asLinear(self));
}

// Entry k: the parameter at which the arc length reaches k/(amount − 1) of the total, found in one
// walk over segments and targets together, in single precision with strict comparisons.
void placeUniformParameters(LinearSplineObject* self, float* parameters, long amount, float* lengths) {
    Vector3DList* points = self->points;
    long p = points->length, m = p - 1 + (self->base.cyclic ? 1 : 0);
    Vector3* data = points->data;
    for (long i = 0; i + 1 < p; ++i) lengths[i] = bound.distanceVec3(data + i, data + i + 1);
    if (m == p) lengths[p - 1] = bound.distanceVec3(data + p - 1, data);
    float total = 0.0f;
    for (long i = 0; i < m; ++i) total += lengths[i];
    if (static_cast<double>(total) < 0.001) {
        std::fill_n(parameters, amount, 0.0f);
        return;
    }
    float stepSize = total / static_cast<float>(amount - 1);
    float r = 1.0f / static_cast<float>(m);
    long c = 1;
    float missingDistance = stepSize;
    for (long i = 0; i < m; ++i) {
        float residualDistance = lengths[i];
        while (missingDistance < residualDistance && c < amount) {
            residualDistance -= missingDistance;
            parameters[c++] = (static_cast<float>(i + 1) - residualDistance / lengths[i]) * r;
            missingDistance = stepSize;
        }
        missingDistance -= residualDistance;
    }
    parameters[0] = 0.0f;
    std::fill(parameters + c, parameters + amount, 1.0f);
}

FloatList* uniformParametersBody(LinearSplineObject* self, long amount) {
    long length = std::max(amount, 0L);
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(bound.floatLists.create(length)));
    if (!created) return nullptr;
    auto* parameters = reinterpret_cast<FloatList*>(created.get());
    // Making the list can run Python code; the points are read only after it.
    long p = self->points->length;
    if (amount < 2 || p < 2) {
        std::fill_n(parameters->data, length, 0.0f);
        return reinterpret_cast<FloatList*>(created.release());
    }
    std::unique_ptr<float[]> lengths(new (std::nothrow) float[p]);
    if (!lengths) return (PyErr_NoMemory(), nullptr);
    placeUniformParameters(self, parameters->data, amount, lengths.get());
    return reinterpret_cast<FloatList*>(created.release());
}

FloatList* getUniformParameters(LinearSplineObject* self, long amount, bool skipDispatch);
PyObject* pyGetUniformParameters(PyObject* self, PyObject* value) {
    long amount;
    if (!spline_core::toLong(value, amount)) return nullptr;
    return reinterpret_cast<PyObject*>(getUniformParameters(asLinear(self), amount, true));
}
FloatList* getUniformParameters(LinearSplineObject* self, long amount, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.getUniformParameters.get(),
                                              kv::method<pyGetUniformParameters>(), amount))
            return reinterpret_cast<FloatList*>(
                kv::checkedOverrideResult(*result, bound.floatLists.type, false));
    return uniformParametersBody(self, amount);
}

// The parameter of the nearest point, single precision throughout; the best distance is replaced
// only when strictly smaller, so ties keep the earlier segment. Safe for any point count.
PyObject* project_LowLevel(SplineObject* spline, Vector3* point) {
    LinearSplineObject* self = asLinear(spline);
    auto n = static_cast<int>(self->points->length);
    int segments = static_cast<int>(static_cast<unsigned>(n) - 1u + (self->base.cyclic ? 1u : 0u));
    if (segments <= 0 || n <= 0) return PyFloat_FromDouble(0.0);
    Vector3* data = self->points->data;
    float bestDistance = std::numeric_limits<float>::infinity(), bestParameter = 0.0f;
    for (int i = 0; i < segments; ++i) {
        Vector3* p0 = data + i;
        Vector3* p1 = data + (i + 1) % n;
        Vector3 direction, nearest;
        bound.subVec3(&direction, p1, p0);
        float u = bound.findNearestLineParameter(p0, &direction, point);
        if (u < 0.0f)
            u = 0.0f;
        else if (u > 1.0f)
            u = 1.0f;
        bound.mixVec3(&nearest, p0, p1, u);
        float distance = bound.distanceSquaredVec3(point, &nearest);
        if (bestDistance > distance) {
            bestDistance = distance;
            bestParameter = (u + static_cast<float>(i)) / static_cast<float>(segments);
        }
    }
    return PyFloat_FromDouble(bestParameter);
}

// The part from `start` to `end`: two interpolated end points around one block of source points,
// as a new open LinearSpline owning its list. A native caller may break the contract (too few
// points, a reversed pair), so the block is confirmed inside the points before it is copied.
LinearSplineObject* getTrimmedCopyLinear_LowLevel(LinearSplineObject* self, float start, float end) {
    long n = self->points->length;
    if (n < 2) return (spline_core::raiseNotEvaluable(), nullptr);
    long s[2], e[2];
    float sf, ef;
    bound.findListSegment_LowLevel(n, self->base.cyclic, start, s, &sf);
    bound.findListSegment_LowLevel(n, self->base.cyclic, end, e, &ef);
    auto inside = [n](long i) { return i >= 0 && i < n; };
    bool valid = inside(s[0]) && inside(s[1]) && inside(e[0]) && inside(e[1]);
    long m = valid ? (e[1] > 0 ? e[1] - s[0] + 1 : n - s[0] + 1) : 0;
    if (m < 2 || s[1] + (m - 2) > n)
        return (kv::raise(PyExc_ValueError, "start and end have to be between 0 and 1, start first"), nullptr);
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(bound.vectorLists.create(m)));
    if (!created) return nullptr;
    // Making the list can run Python code, which may have changed the points.
    if (self->points->length != n)
        return (kv::raise(PyExc_RuntimeError, "points changed size during trimming"), nullptr);
    Vector3* data = self->points->data;
    Vector3* out = reinterpret_cast<Vector3DList*>(created.get())->data;
    bound.mixVec3(out, data + s[0], data + s[1], sf);
    bound.mixVec3(out + m - 1, data + e[0], data + e[1], ef);
    if (m > 2) std::memcpy(out + 1, data + s[1], static_cast<std::size_t>(m - 2) * sizeof(Vector3));
    return reinterpret_cast<LinearSplineObject*>(
        PyObject_CallOneArg(kv::asObject(&linearSplineType), created.get()));
}

PyObject* getTrimmedCopy_LowLevel(SplineObject* self, float start, float end) {
    return reinterpret_cast<PyObject*>(getTrimmedCopyLinear_LowLevel(asLinear(self), start, end));
}

// ---- Python-only members

PyObject* pyAppendPoint(PyObject* object, PyObject* point) {
    LinearSplineObject* self = asLinear(object);
    kv::Ref points = kv::Ref::borrow(self->points->object());
    kv::Ref done = kv::Ref::steal(self->points->table()->append(self->points, point, false));
    if (!done) return nullptr;
    markChanged(self);
    return kv::newNone();
}

PyObject* getPoints(PyObject* object, void*) { return Py_NewRef(asLinear(object)->points->object()); }

PyGetSetDef attributes[] = {
    {"points", kv::slot<getPoints>(), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef methods[] = {
    {"appendPoint", kv::method<pyAppendPoint>(), METH_O, nullptr},
    {"copy", kv::method<pyCopy>(), METH_NOARGS, nullptr},
    {"transform", kv::method<pyTransform>(), METH_O, nullptr},
    {"getLength", kv::method<pyGetLength>(), METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<lengthSignature>},
    {"isEvaluable", kv::method<pyIsEvaluable>(), METH_NOARGS, nullptr},
    {"getUniformParameters", kv::method<pyGetUniformParameters>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Spline's slots where LinearSpline keeps them, its own where it replaces them.
void fillTable(LinearSplineTable& t, const SplineTable& base) {
    t.copy = copy;
    t.markChanged = base.markChanged;
    t.isEvaluable = isEvaluable;
    t.transform = transform;
    t.getLength = getLength;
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
    t.getUniformParameters = getUniformParameters;
    t.getSegmentAmount = getSegmentAmount;
    t.copyLinear = copyLinear;
    t.getTrimmedCopyLinear_LowLevel = getTrimmedCopyLinear_LowLevel;
}

bool bindSiblings() {
    kv::Sibling splineCore(spline_core::kModule);
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling listsModule(lists::kModule);
    kv::Sibling listMath(list_math::kModule);
    kv::Sibling vectorModule(vector::kModule);
    kv::Sibling geometryModule(geometry::kModule);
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
    spline_core::BatchSampler<spline_core::LinearPoints>::install(linearSplineTable, *bound.splineTable);
    linearSplineType.tp_base = bound.splineType;
    linearSplineType.tp_new = kv::slot<construct>();
    linearSplineType.tp_doc = kv::classDoc<constructorSignature>;
    linearSplineType.tp_init = kv::slot<initialise>();
    linearSplineType.tp_traverse = kv::slot<traverse>();
    linearSplineType.tp_clear = kv::slot<clear>();
    linearSplineType.tp_dealloc = kv::slot<release>();
    linearSplineType.tp_getset = attributes;
    linearSplineType.tp_methods = methods;
    return kv::publishType(module, &linearSplineType, "LinearSpline", &linearSplineTable);
}

}  // namespace
}  // namespace kalvor::linear_spline

KV_MODULE(linear_spline, kalvor::linear_spline)
