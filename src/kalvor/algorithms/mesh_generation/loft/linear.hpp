// LinearLoft: control lines sampled from the splines (mixed lines at both ends of the range, spline
// lines between), D blended subdivision lines between neighbouring control lines, all written
// straight into the result and two scratch lines.
#pragma once
#include "kalvor/algorithms/mesh_generation/loft/attributes.hpp"
#include "kalvor/algorithms/mesh_generation/loft/grid.hpp"
#include "kalvor/algorithms/mesh_generation/loft/splines.hpp"

#include <initializer_list>

namespace kalvor::loft {

// HAVE_GC is needed because the splines list can hold objects that lead back to the loft. The
// slots, attributes and methods are still empty here; publishLinearLoft fills them before the type
// is published.
inline PyTypeObject linearLoftType =
    kv::makeType(kv::qualified<kModule, "LinearLoft">, sizeof(LinearLoftObject),
                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
inline LinearLoftTable linearLoftTable{};

// What the lines are made of. A call reads it once: Python code run during the call (an override
// of ensureUniformConverter) may change the attributes, never the size of the lines being written.
struct LineSettings {
    // Widened from the object's int fields, so that sums such as subdivisions + 1 start from a
    // long.
    long samples;
    long subdivisions;
    Distribution distribution;
    long uniformResolution;
};

// An unrecognised distributionType raises nothing here; it becomes Distribution::other, and the
// code that samples reports it.
inline LineSettings lineSettings(const LinearLoftObject* self) {
    return {self->splineSamples, self->subdivisions, distributionOf(self->distributionType),
            self->uniformResolution};
}

// Returns a new reference to None, or null with an exception set. Both failures come before
// sampling starts, so target is untouched by then.
inline PyObject* splineLine(const LineSettings& s, SplineObject* spline, Vector3* target) {
    if (s.distribution == Distribution::other) return raiseUnknownDistribution("distributionType");
    // The uniform distribution needs the spline's table built first. Building it may run Python
    // code, hence the settings passed in by value of an earlier read.
    if (s.distribution == Distribution::uniform && !ensureUniformTable(spline, s.uniformResolution))
        return nullptr;
    // Parameters 0 to 1 cover the whole spline; the loft's own start and end run across the
    // splines and play no part here.
    spline->table->sampleEvaluationFunction_LowLevel(spline, evaluationOf(spline, s.distribution),
                                                     s.samples, 0.0f, 1.0f, target);
    return kv::newNone();
}

// The factor blends point by point from a towards b, so both lines must hold the same number of
// samples.
inline void mixedLine(long samples, Vector3* target, Vector3* a, Vector3* b, float factor) {
    bound.mixVec3Arrays(target, a, b, samples, factor);
}

// The factors leave out both ends, as the source lines are stored separately: with 3 subdivisions
// they are 0.25, 0.5 and 0.75. With none, nothing is written.
inline void subdivisionLines(const LineSettings& s, Vector3* target, Vector3* a, Vector3* b) {
    auto divisor = static_cast<float>(s.subdivisions + 1);
    for (long i = 0; i < s.subdivisions; ++i)
        mixedLine(s.samples, target + i * s.samples, a, b, static_cast<float>(i + 1) / divisor);
}

// The table's slots, for native callers: the attributes as they are at the call.
inline PyObject* writeSplineLine(LinearLoftObject* self, SplineObject* spline, Vector3* target) {
    return splineLine(lineSettings(self), spline, target);
}

inline void writeMixedLine(LinearLoftObject* self, Vector3* target, Vector3* sourceA, Vector3* sourceB,
                           float factor) {
    mixedLine(self->splineSamples, target, sourceA, sourceB, factor);
}

// Blending cannot fail here, so the result is None whatever the settings; an unknown
// distributionType is ignored because no spline is sampled.
inline PyObject* writeSubdivisionLines(LinearLoftObject* self, Vector3* target, Vector3* sourceA,
                                       Vector3* sourceB) {
    subdivisionLines(lineSettings(self), target, sourceA, sourceB);
    return kv::newNone();
}

// A position on the spline sequence: the two neighbouring splines it lies between and the blend
// factor from the first to the second.
struct Segment {
    long index[2];
    float factor;
};

// One call's attributes and splines, and where start and end fall on the spline sequence.
struct LinearPlan {
    LineSettings lines;
    bool cyclic;
    float start, end;
    kv::Ref splines;  // a tuple
    Segment first, last;

    long count() const { return static_cast<long>(PyTuple_GET_SIZE(splines.get())); }
    SplineObject* spline(long index) const { return splineAt(splines.get(), index); }
    // One mixed line at each end plus last.index[0] - first.index[0] spline lines between them.
    // With first at {0, 1} and last at {2, 3} that is 4: a mixed line, splines 1 and 2, and a
    // mixed line.
    long controlLines() const { return last.index[0] - first.index[0] + 2; }
    // The exact comparison is intended for the full range: a cyclic loft over 0 to 0.9 is an open
    // strip and keeps its last line.
    bool closed() const { return cyclic && start == 0.0f && end == 1.0f; }
};

// What validate would reject raises here, before anything is written.
inline bool prepare(LinearLoftObject* self, LinearPlan& plan) {
    plan.lines = lineSettings(self);
    plan.cyclic = self->cyclic;
    plan.start = self->start;
    plan.end = self->end;
    plan.splines = takeSplines(self->splines);
    if (!plan.splines) return false;
    if (plan.lines.distribution == Distribution::other)
        return kv::fail(raiseUnknownDistribution("distributionType"));
    if (plan.lines.samples < 0) return kv::fail(PyExc_ValueError, "splineSamples has to be >= 0");
    if (plan.lines.subdivisions < 0)
        return kv::fail(PyExc_ValueError, "subdivisions has to be >= 0");
    if (!inRange(plan.start, plan.end)) return kv::fail(raiseRange());
    return checkSplines(plan.splines.get());
}

// Needs a plan that prepare has accepted. The indices may still lie outside the list, so
// checkSegments has to follow before a spline is read.
inline void locate(LinearPlan& plan) {
    bound.findListSegment_LowLevel(plan.count(), plan.cyclic, plan.start, plan.first.index,
                                   &plan.first.factor);
    bound.findListSegment_LowLevel(plan.count(), plan.cyclic, plan.end, plan.last.index,
                                   &plan.last.factor);
}

// The same through the object form, ([i0, i1], factor).
inline bool locateByObject(LinearPlan& plan) {
    for (auto [parameter, segment] :
         {std::pair{plan.start, &plan.first}, std::pair{plan.end, &plan.last}}) {
        kv::Ref found = kv::Ref::steal(bound.findListSegment(plan.count(), plan.cyclic, parameter));
        if (!found) return false;
        // The shape is tested before the unchecked item macros below read from it; anything but a
        // pair whose first item is a list of two ends in a TypeError.
        PyObject* indices = PyTuple_Check(found.get()) && PyTuple_GET_SIZE(found.get()) == 2
                                ? PyTuple_GET_ITEM(found.get(), 0)
                                : nullptr;
        if (indices == nullptr || !PyList_Check(indices) || PyList_GET_SIZE(indices) != 2)
            return kv::fail(PyExc_TypeError, "findListSegment gave no index pair");
        for (int i = 0; i < 2; ++i) {
            segment->index[i] = PyLong_AsLong(PyList_GET_ITEM(indices, i));
            // -1 is also a legal return value, so the error indicator decides whether the
            // conversion failed.
            if (segment->index[i] == -1 && PyErr_Occurred()) return false;
        }
        double factor = PyFloat_AsDouble(PyTuple_GET_ITEM(found.get(), 1));
        if (factor == -1.0 && PyErr_Occurred()) return false;
        segment->factor = static_cast<float>(factor);
    }
    return true;
}

// Every spline the lines read lies in the list, as the item access would require: an empty list or
// one spline in an open sequence has none there.
inline bool checkSegments(const LinearPlan& plan) {
    const long n = plan.count();
    for (long index : {plan.first.index[0], plan.first.index[1], plan.last.index[0], plan.last.index[1]})
        if (index < 0 || index >= n) return kv::fail(PyExc_IndexError, "list index out of range");
    // Fewer than two control lines means the end segment comes before the start segment, which
    // would give a line count too small for the writes in calcVertices.
    if (plan.controlLines() < 2) return kv::fail(PyExc_IndexError, "list index out of range");
    return true;
}

// L = C + (C − 1)·D.
inline bool lineCount(const LinearPlan& plan, long long& lines) {
    // Four control lines with two subdivisions give 4 + 3 * 2 = 10 lines. Overflow is reported as
    // a MemoryError, since no such mesh could be allocated.
    long long c = plan.controlLines(), between;
    if (__builtin_mul_overflow(c - 1, static_cast<long long>(plan.lines.subdivisions), &between) ||
        __builtin_add_overflow(c, between, &lines))
        return kv::fail(PyErr_NoMemory());
    return true;
}

inline Vector3DList* newLine(long long length) {
    return bound.vectorLists.create(static_cast<Py_ssize_t>(length));
}

// The lines in the order of the spline sequence. A closed loft's last line repeats line 0: it is
// written (it feeds the last subdivision block) and then cut off.
inline PyObject* calcVertices(LinearLoftObject* self) {
    // Everything that can be rejected up front is settled before allocation. A spline that fails
    // later drops the half-written result with its Ref.
    LinearPlan plan;
    if (!prepare(self, plan)) return nullptr;
    locate(plan);
    long long lines, total;
    if (!checkSegments(plan) || !lineCount(plan, lines)) return nullptr;
    const LineSettings& s = plan.lines;
    const long S = s.samples, D = s.subdivisions;
    // lineCount guards the number of lines; this guards lines times samples, the number of points.
    if (__builtin_mul_overflow(lines, static_cast<long long>(S), &total)) return PyErr_NoMemory();
    // Nothing else holds these lists, so their buffers stay where they are for the whole call.
    kv::Ref result = kv::Ref::steal(reinterpret_cast<PyObject*>(newLine(total)));
    if (!result) return nullptr;
    kv::Ref scratchA = kv::Ref::steal(reinterpret_cast<PyObject*>(newLine(S)));
    if (!scratchA) return nullptr;
    kv::Ref scratchB = kv::Ref::steal(reinterpret_cast<PyObject*>(newLine(S)));
    if (!scratchB) return nullptr;
    auto* vertices = reinterpret_cast<Vector3DList*>(result.get());
    Vector3* a = reinterpret_cast<Vector3DList*>(scratchA.get())->data;
    Vector3* b = reinterpret_cast<Vector3DList*>(scratchB.get())->data;
    auto line = [&](long long k) { return vertices->data + k * S; };
    // The Ref takes over the None or null from splineLine, so the lambda is true exactly when the
    // line was written.
    auto spline = [&](long index, Vector3* target) {
        return static_cast<bool>(kv::Ref::steal(splineLine(s, plan.spline(index), target)));
    };
    const long s0 = plan.first.index[0], s1 = plan.first.index[1];
    const long e0 = plan.last.index[0], e1 = plan.last.index[1];

    if (!spline(s0, a) || !spline(s1, b)) return nullptr;
    mixedLine(S, line(0), a, b, plan.first.factor);
    // Start and end lie between the same two splines, so a and b serve both. There are two control
    // lines and D + 2 lines in all, which makes D + 1 the last one.
    if (s0 == e0) {
        mixedLine(S, line(D + 1), a, b, plan.last.factor);
        subdivisionLines(s, line(1), line(0), line(D + 1));
    } else {
        if (!spline(e0, a) || !spline(e1, b)) return nullptr;
        mixedLine(S, line(lines - 1), a, b, plan.last.factor);
        for (long i = 0; i < e0 - s0; ++i) {
            long long k = static_cast<long long>(i + 1) * (D + 1);
            if (!spline(s1 + i, line(k))) return nullptr;
            subdivisionLines(s, line(k - D), line(k - D - 1), line(k));
        }
        subdivisionLines(s, line(lines - D - 1), line(lines - D - 2), line(lines - 1));
    }
    // Lowering length hides the last row without moving the data. The grid joins the last
    // remaining row to row 0 instead.
    if (plan.closed()) vertices->length = static_cast<Py_ssize_t>((lines - 1) * S);
    return result.release();
}

// x runs across the splines, one row per line; y along them.
inline PyObject* getGridParameters(LinearLoftObject* self) {
    // Samples no spline, but goes through the same checks and line count as calcVertices, so that
    // the grid's rows match the vertices stored.
    LinearPlan plan;
    if (!prepare(self, plan) || !locateByObject(plan) || !checkSegments(plan)) return nullptr;
    long long lines;
    if (!lineCount(plan, lines)) return nullptr;
    bool joinHorizontal = plan.closed();
    // Matches the row calcVertices cuts off: 4 control lines with one subdivision make 7 lines, of
    // which a closed loft keeps 6.
    if (joinHorizontal) --lines;
    // The answer has three states: negative is an error with its exception set, and must not be
    // taken for true.
    int joinVertical = allCyclic(plan.splines.get());
    if (joinVertical < 0) return nullptr;
    return gridParameters(lines, plan.lines.samples, joinHorizontal, joinVertical != 0);
}

// Corrects the numbers in place first, then judges the splines against the corrected range. An
// unknown distributionType is not replaced, just passed on as known = false.
inline PyObject* pyValidate(PyObject* object, PyObject*) {
    LinearLoftObject* self = asLoft<LinearLoftObject>(object);
    normaliseRange(self->start, self->end);
    if (self->splineSamples < 2) self->splineSamples = 2;
    if (self->subdivisions < 0) self->subdivisions = 0;
    if (self->uniformResolution < 2) self->uniformResolution = 2;
    bool known = distributionOf(self->distributionType) != Distribution::other;
    return validateSplines(self->start, self->end, known, self->splines);
}

inline PyObject* pyCalcVertices(PyObject* object, PyObject*) {
    return calcVertices(asLoft<LinearLoftObject>(object));
}

// Through getGridParameters as the object answers it, so a subclass's replacement counts.
template <kv::Constant Names::*Function>
PyObject* pyGridCall(PyObject* object, PyObject*) {
    // The answer may be any object a subclass returns; callGrid makes a dict of it and fails there
    // if that is impossible.
    kv::Ref parameters =
        kv::Ref::steal(PyObject_CallMethodNoArgs(object, names.getGridParameters.get()));
    if (!parameters) return nullptr;
    return callGrid((names.*Function).get(), parameters.get());
}

inline PyObject* pyGetGridParameters(PyObject* object, PyObject*) {
    return getGridParameters(asLoft<LinearLoftObject>(object));
}

using Linear = LinearLoftObject;

// The number setters convert but do not clamp, so a value such as splineSamples = -5 stays until
// validate is called, and prepare has to cope with it.
inline PyGetSetDef linearLoftAttributes[] = {
    heldAttribute<&Linear::splines, Held::list>("splines"),
    attribute<&Linear::splineSamples>("splineSamples"),
    attribute<&Linear::subdivisions>("subdivisions"),
    attribute<&Linear::start>("start"),
    attribute<&Linear::end>("end"),
    attribute<&Linear::cyclic>("cyclic"),
    heldAttribute<&Linear::distributionType, Held::str>("distributionType"),
    attribute<&Linear::uniformResolution>("uniformResolution"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// calcEdgeIndices and calcPolygonIndices share one template and differ in the name of the grid
// function, so both see the same parameters.
inline PyMethodDef linearLoftMethods[] = {
    {"validate", kv::method<pyValidate>(), METH_NOARGS, nullptr},
    {"calcVertices", kv::method<pyCalcVertices>(), METH_NOARGS, nullptr},
    {"calcEdgeIndices", kv::method<pyGridCall<&Names::quadEdges>>(), METH_NOARGS, nullptr},
    {"calcPolygonIndices", kv::method<pyGridCall<&Names::quadPolygons>>(), METH_NOARGS, nullptr},
    {"getGridParameters", kv::method<pyGetGridParameters>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

using LinearLife = Life<Linear, LinearLoftTable, &Linear::splines, &Linear::distributionType>;

inline void fillLinearTable(LinearLoftTable& t) {
    t.writeSplineLine = writeSplineLine;
    t.writeMixedLine = writeMixedLine;
    t.writeSubdivisionLines = writeSubdivisionLines;
}

// The order matters: the slots are filled first, then Life::fill stores the table pointer that
// construct copies into new objects and sets the type's slots, and publishing comes last, when
// both are complete.
inline bool publishLinearLoft(PyObject* module) {
    fillLinearTable(linearLoftTable);
    LinearLife::fill(linearLoftType, &linearLoftTable, linearLoftAttributes, linearLoftMethods);
    return kv::publishType(module, &linearLoftType, "LinearLoft", &linearLoftTable);
}

}  // namespace kalvor::loft
