// SmoothLoft: for every row one closed or open cubic cross-section curve through one point of each
// input spline, with smooth handles, sampled straight into the result. One curve and its three
// lists serve every row of a call.
#pragma once
#include "kalvor/algorithms/mesh_generation/loft/attributes.hpp"
#include "kalvor/algorithms/mesh_generation/loft/grid.hpp"
#include "kalvor/algorithms/mesh_generation/loft/splines.hpp"


namespace kalvor::loft {

// Starts as a bare shell: publishSmoothLoft fills in its slots, attributes and methods before the
// type is published. Instances hold Python references (the splines list and two distribution
// names), so the type takes part in garbage collection, and BASETYPE lets Python code subclass it.
inline PyTypeObject smoothLoftType =
    kv::makeType(kv::qualified<kModule, "SmoothLoft">, sizeof(SmoothLoftObject),
                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
inline SmoothLoftTable smoothLoftTable{};

// The attributes a call reads once, as LineSettings does for the linear loft.
struct SurfaceSettings {
    // One row per parameter along the input splines.
    long rows;    // R
    // Samples taken along the cross-section curve in each row.
    long points;  // P
    // start and end bound the stretch of the cross-section curve that is sampled, not of the input
    // splines, which are evaluated over their whole length.
    float start, end, smoothness;
    // Closes the cross-section curve; each input spline carries its own closed flag.
    bool cyclic;
    Distribution splineDistribution, surfaceDistribution;
    // Used for the uniform tables of the input splines and of the cross-section curve alike.
    long uniformResolution;
};

// Values are matched to the struct's fields by position, so both orders have to change together.
inline SurfaceSettings surfaceSettings(const SmoothLoftObject* self) {
    return {self->splineSamples,
            self->surfaceSamples,
            self->start,
            self->end,
            self->smoothness,
            self->cyclic,
            distributionOf(self->splineDistributionType),
            distributionOf(self->surfaceDistributionType),
            self->uniformResolution};
}

inline PyObject* raiseFloatDivision() {
    return kv::raise(PyExc_ZeroDivisionError, "float division by zero");
}

// Row `index` of every input spline into points[0 .. n − 1]: at index/R on a cyclic spline,
// index/(R − 1) on an open one, in single precision. Each item is tested as it is reached, so a
// native caller's list cannot make an unset operation run.
inline PyObject* surfacePoints(const SurfaceSettings& s, PyObject* const* splines, Py_ssize_t n,
                               float index, Vector3* points) {
    // With R = 5 the last row, index 4, lies at 4/5 = 0.8 on a cyclic spline, one step before its
    // start comes round again, and at 4/4 = 1 on an open one. Both divisors are tested whichever
    // kinds of spline are given, so R = 1 raises even when every spline is cyclic.
    auto cyclicDivisor = static_cast<float>(s.rows), openDivisor = static_cast<float>(s.rows - 1);
    if (cyclicDivisor == 0.0f || openDivisor == 0.0f) return raiseFloatDivision();
    float tCyclic = index / cyclicDivisor, tNormal = index / openDivisor;
    // Succeeds without writing a point. calcVertices never gets here, because checkSurface refuses
    // such a distribution first; a native caller of createSurfaceSpline can.
    if (s.splineDistribution == Distribution::other) return kv::newNone();
    for (Py_ssize_t k = 0; k < n; ++k) {
        PyObject* item = splines[k];
        if (item == Py_None) return kv::raise(PyExc_ValueError, "splines[%zd] is None", k);
        if (!PyObject_TypeCheck(item, bound.splineType))
            return kv::raiseCannotConvert(item, bound.splineType);
        auto* spline = reinterpret_cast<SplineObject*>(item);
        // The table is only tested here, not built: calcVertices prepares it before its loop, and
        // a native caller has to have done the same.
        if (s.splineDistribution == Distribution::uniform && !hasUniformTable(spline)) return nullptr;
        // The closed flag is read per spline, so open and cyclic splines can be mixed in one loft.
        evaluationOf(spline, s.splineDistribution)(spline, spline->cyclic ? tCyclic : tNormal, points + k);
    }
    return kv::newNone();
}

// Needs the curve's handles already computed and room for s.points vectors at output. Any surface
// distribution other than uniform is sampled by the plain parameter.
inline PyObject* surfaceSamples(const SurfaceSettings& s, CubicSplineObject* curve, Vector3* output) {
    SplineObject* spline = &curve->base;
    if (s.surfaceDistribution == Distribution::uniform) {
        // Asked for on every row, since each row moves the curve's points, whereas the input
        // splines keep their shape and are prepared once.
        if (!ensureUniformTable(spline, s.uniformResolution)) return nullptr;
        spline->table->getUniformSamples_LowLevel(spline, s.points, s.start, s.end, output);
    } else {
        spline->table->getSamples_LowLevel(spline, s.points, s.start, s.end, output);
    }
    return kv::newNone();
}

// The table's slots, for native callers: the attributes and the list as they are at the call.
inline PyObject* createSurfaceSpline(SmoothLoftObject* self, float index, Vector3* _surfaceSplinePoints) {
    // A list or tuple comes back as itself with one more reference, not as a copy; the reference
    // keeps it alive while its item array is read.
    kv::Ref splines = kv::Ref::steal(PySequence_Fast(self->splines, "splines has to be a list"));
    if (!splines) return nullptr;
    return surfacePoints(surfaceSettings(self), PySequence_Fast_ITEMS(splines.get()),
                         PySequence_Fast_GET_SIZE(splines.get()), index, _surfaceSplinePoints);
}

// Handles are taken as they stand: the caller runs the smoothing first, as calcVertices does.
inline PyObject* sampleSurfaceSpline(SmoothLoftObject* self, CubicSplineObject* spline, Vector3* output) {
    return surfaceSamples(surfaceSettings(self), spline, output);
}

// What validate would reject and no row could survive raises before anything is allocated.
inline bool checkSurface(const SurfaceSettings& s, PyObject* splines, long long& total) {
    // Zero rows pass all the count tests and end in an empty result; a single row passes here too
    // but raises in surfacePoints, where R − 1 is a divisor.
    if (s.rows < 0) return kv::fail(PyExc_ValueError, "splineSamples has to be >= 0");
    if (s.points < 0) return kv::fail(PyExc_ValueError, "surfaceSamples has to be >= 0");
    // Widened before multiplying: 50000 rows of 50000 points make 2,500,000,000, which exceeds the
    // 32-bit limit of 2,147,483,647 and is refused instead of wrapping.
    total = static_cast<long long>(s.rows) * s.points;
    if (total > INT32_MAX)
        return kv::raise(PyExc_OverflowError, "%ld rows of %ld points are more than %d vertices", s.rows,
                         s.points, INT32_MAX),
               false;
    // surfacePoints would write nothing for such a value, and the curve would be built on unset
    // points.
    if (s.splineDistribution == Distribution::other)
        return kv::fail(raiseUnknownDistribution("splineDistributionType"));
    if (PyTuple_GET_SIZE(splines) < 2)
        return kv::fail(PyExc_ValueError, "splines has to hold at least 2 splines");
    // Comes last because it calls each spline's isEvaluable, which may be Python code; the cheap
    // tests have passed by then.
    return checkSplines(splines);
}

// The cross-section curve over three new lists of n points, holding them themselves.
inline kv::Ref newCurve(Py_ssize_t n, bool cyclic, kv::Ref& points) {
    points = kv::Ref::steal(reinterpret_cast<PyObject*>(bound.vectorLists.create(n)));
    kv::Ref left = kv::Ref::steal(reinterpret_cast<PyObject*>(bound.vectorLists.create(n)));
    kv::Ref right = kv::Ref::steal(reinterpret_cast<PyObject*>(bound.vectorLists.create(n)));
    kv::Ref keywords = kv::Ref::steal(PyDict_New());
    // One test covers all four creations, and it runs before any of them is used. An empty Ref
    // tells the caller that an error is set.
    if (!points || !left || !right || !keywords ||
        PyDict_SetItem(keywords.get(), names.points.get(), points.get()) < 0 ||
        PyDict_SetItem(keywords.get(), names.leftHandles.get(), left.get()) < 0 ||
        PyDict_SetItem(keywords.get(), names.rightHandles.get(), right.get()) < 0 ||
        PyDict_SetItem(keywords.get(), names.cyclic.get(), cyclic ? Py_True : Py_False) < 0)
        return kv::Ref();
    return kv::Ref::steal(
        PyObject_Call(kv::asObject(bound.cubicSplineType), names.noArguments.get(), keywords.get()));
}

inline PyObject* calcVertices(SmoothLoftObject* self) {
    // Copied once, so Python code that runs during the call and changes the attributes cannot
    // alter the row or point count the result was sized for.
    const SurfaceSettings s = surfaceSettings(self);
    kv::Ref splines = takeSplines(self->splines);
    long long total;
    if (!splines || !checkSurface(s, splines.get(), total)) return nullptr;
    const Py_ssize_t n = PyTuple_GET_SIZE(splines.get());
    kv::Ref result = kv::Ref::steal(reinterpret_cast<PyObject*>(bound.vectorLists.create(total)));
    if (!result) return nullptr;
    kv::Ref pointList;
    kv::Ref curve = newCurve(n, s.cyclic, pointList);
    if (!curve) return nullptr;
    // Built once for all rows; surfacePoints then only checks that each table is still there.
    if (s.splineDistribution == Distribution::uniform)
        for (Py_ssize_t k = 0; k < n; ++k)
            if (!ensureUniformTable(splineAt(splines.get(), k), s.uniformResolution)) return nullptr;
    // Nothing else holds the result; the point list is the curve's too and read afresh per row.
    Vector3* vertices = reinterpret_cast<Vector3DList*>(result.get())->data;
    auto* points = reinterpret_cast<Vector3DList*>(pointList.get());
    auto* cross = reinterpret_cast<CubicSplineObject*>(curve.get());
    PyObject* const* items = PySequence_Fast_ITEMS(splines.get());
    for (long i = 0; i < s.rows; ++i) {
        // surfacePoints writes n vectors without looking at the list's length, so a list resized
        // between rows has to stop the loop here.
        if (points->length != n)
            return kv::raise(PyExc_RuntimeError, "the cross-section points changed size");
        // The order matters: the handles are derived from the row's points, and the sampling reads
        // both. Row i starts at i · P, so with P = 4 row 2 fills vertices 8 to 11.
        if (!kv::Ref::steal(surfacePoints(s, items, n, static_cast<float>(i), points->data)) ||
            !kv::Ref::steal(cubic_spline::calculateSmoothHandles(cross, s.smoothness)) ||
            !kv::Ref::steal(surfaceSamples(s, cross, vertices + static_cast<long long>(i) * s.points)))
            return nullptr;
    }
    return result.release();
}

// x runs along the input splines (a row per sample parameter), y along the cross-section curve.
template <kv::Constant Names::*Function>
PyObject* pySmoothGridCall(PyObject* object, PyObject*) {
    SmoothLoftObject* self = asLoft<SmoothLoftObject>(object);
    // The last row is joined to the first only if every input spline is closed; a single open one
    // ends at parameter 1, away from its start.
    int joinHorizontal = allCyclic(self->splines);
    if (joinHorizontal < 0) return nullptr;
    // Exact comparison is enough because validate clamps to exactly 0 and 1. A closed curve
    // sampled from 0 to 0.5 is an open strip and stays unjoined.
    bool joinVertical = self->cyclic && self->start == 0.0f && self->end == 1.0f;
    kv::Ref parameters = kv::Ref::steal(
        gridParameters(self->splineSamples, self->surfaceSamples, joinHorizontal != 0, joinVertical));
    if (!parameters) return nullptr;
    return callGrid((names.*Function).get(), parameters.get());
}

// Corrects the object in place, and the corrections remain even when the answer is False. A range
// of 1.4 to −0.2 becomes 0 to 1.
inline PyObject* pySmoothValidate(PyObject* object, PyObject*) {
    SmoothLoftObject* self = asLoft<SmoothLoftObject>(object);
    normaliseRange(self->start, self->end);
    // At least 2 keeps the open divisor R − 1 in surfacePoints at 1 or more.
    if (self->splineSamples < 2) self->splineSamples = 2;
    if (self->surfaceSamples < 2) self->surfaceSamples = 2;
    if (self->uniformResolution < 2) self->uniformResolution = 2;
    bool known = distributionOf(self->splineDistributionType) != Distribution::other &&
                 distributionOf(self->surfaceDistributionType) != Distribution::other;
    return validateSplines(self->start, self->end, known, self->splines);
}

inline PyObject* pySmoothCalcVertices(PyObject* object, PyObject*) {
    return calcVertices(asLoft<SmoothLoftObject>(object));
}

using Smooth = SmoothLoftObject;

// The three held attributes are the same members that SmoothLife is given below; keep the two
// lists in step.
inline PyGetSetDef smoothLoftAttributes[] = {
    heldAttribute<&Smooth::splines, Held::list>("splines"),
    attribute<&Smooth::splineSamples>("splineSamples"),
    attribute<&Smooth::surfaceSamples>("surfaceSamples"),
    attribute<&Smooth::start>("start"),
    attribute<&Smooth::end>("end"),
    attribute<&Smooth::smoothness>("smoothness"),
    attribute<&Smooth::cyclic>("cyclic"),
    heldAttribute<&Smooth::splineDistributionType, Held::str>("splineDistributionType"),
    heldAttribute<&Smooth::surfaceDistributionType, Held::str>("surfaceDistributionType"),
    attribute<&Smooth::uniformResolution>("uniformResolution"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Edges and polygons share one template and differ only in the grid function it looks up, so both
// see the same joins.
inline PyMethodDef smoothLoftMethods[] = {
    {"validate", kv::method<pySmoothValidate>(), METH_NOARGS, nullptr},
    {"calcVertices", kv::method<pySmoothCalcVertices>(), METH_NOARGS, nullptr},
    {"calcEdgeIndices", kv::method<pySmoothGridCall<&Names::quadEdges>>(), METH_NOARGS, nullptr},
    {"calcPolygonIndices", kv::method<pySmoothGridCall<&Names::quadPolygons>>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

using SmoothLife = Life<Smooth, SmoothLoftTable, &Smooth::splines, &Smooth::splineDistributionType,
                        &Smooth::surfaceDistributionType>;

inline void fillSmoothTable(SmoothLoftTable& t) {
    t.createSurfaceSpline = createSurfaceSpline;
    t.sampleSurfaceSpline = sampleSurfaceSpline;
}

// Table first, then the type's slots, then publication, so no importer meets a half-filled type.
inline bool publishSmoothLoft(PyObject* module) {
    fillSmoothTable(smoothLoftTable);
    SmoothLife::fill(smoothLoftType, &smoothLoftTable, smoothLoftAttributes, smoothLoftMethods);
    return kv::publishType(module, &smoothLoftType, "SmoothLoft", &smoothLoftTable);
}

}  // namespace kalvor::loft
