// Native faces of the splines: the table slots without a Python method, and native calls of the
// overridable ones (override look-up on), as the mesh generators and other siblings make them.
#include "kalvor/data_structures/splines/cubic_spline.hpp"
#include "kalvor/data_structures/splines/linear_spline.hpp"
#include "kalvor/data_structures/splines/spline_core/kind_points.hpp"
#include "kvtest.hpp"

#include <algorithm>
#include <string_view>

namespace kvtest {
namespace {

using namespace kalvor;
using cubic_spline::CubicSplineObject;
using cubic_spline::CubicSplineTable;
using linear_spline::LinearSplineObject;
using linear_spline::LinearSplineTable;
using spline_core::SplineObject;
using spline_core::SplineTable;

// Lets Python call spline slots and helper functions directly, so that results of the native paths
// can be seen as tuples, numbers and lists. bind must succeed first, since it fills the type
// pointers, tables, function pointers and list class that the rest reads. A typical call checks
// its argument count, casts the spline, converts the remaining arguments, calls a slot from the
// object's own table and wraps the result. Sampling calls also share a way to look up an
// evaluation function by name and to allocate a zeroed output list.
PyTypeObject* splineType = nullptr;
// Spline's own table, as opposed to the table an object carries. sampleEachLowLevelCall uses it to
// reach the base sampling slot even for a linear or cubic spline.
const SplineTable* splineTable = nullptr;
PyTypeObject* linearType = nullptr;
const LinearSplineTable* linearTable = nullptr;
PyTypeObject* cubicType = nullptr;
const CubicSplineTable* cubicTable = nullptr;
cubic_spline::CalculateSmoothControlPoints* calculateSmoothControlPoints = nullptr;
cubic_spline::TrimSegment* calcRightTrimmedSegment = nullptr;
cubic_spline::TrimSegment* calcLeftTrimmedSegment = nullptr;
// Creates the Vector3DList objects that intoNewList hands out.
core_lists::ListClass<Vector3> vectorLists;

// The && chain stops at the first failure, leaving the later pointers null, so a false result
// means that none of the calls below may be used.
bool bind() {
    kv::Sibling splineCore(spline_core::kModule);
    kv::Sibling linearSpline(linear_spline::kModule);
    kv::Sibling cubicSpline(cubic_spline::kModule);
    kv::Sibling coreLists(core_lists::kModule);
    return vectorLists.bind(coreLists, "Vector3DList") &&
           kv::bindType<SplineObject>(splineCore, "Spline", splineType, splineTable) &&
           kv::bindType<LinearSplineObject>(linearSpline, "LinearSpline", linearType, linearTable) &&
           kv::bindType<CubicSplineObject>(cubicSpline, "CubicSpline", cubicType, cubicTable) &&
           cubicSpline.function("calculateSmoothControlPoints", calculateSmoothControlPoints) &&
           cubicSpline.function("calcRightTrimmedSegment", calcRightTrimmedSegment) &&
           cubicSpline.function("calcLeftTrimmedSegment", calcLeftTrimmedSegment);
}

// These three casts check the Python object against a bound type. Callers take null as a failed
// check and return null themselves, so the casts have to come before any access to the table.
SplineObject* spline(PyObject* value) { return expect<SplineObject>(value, splineType); }
LinearSplineObject* linear(PyObject* value) { return expect<LinearSplineObject>(value, linearType); }
CubicSplineObject* cubic(PyObject* value) { return expect<CubicSplineObject>(value, cubicType); }

// Returns a bool so that callers can test it in a condition. The exception is already set when it
// returns false, and the caller only has to return null.
bool arity(Py_ssize_t nargs, Py_ssize_t expected, const char* usage) {
    if (nargs == expected) return true;
    kv::raise(PyExc_TypeError, "usage: %s", usage);
    return false;
}

// The float components are promoted to double when passed as variadic arguments, which is why the
// format is "d" and not "f". Returns a new reference.
PyObject* vectorTuple(const Vector3& v) { return Py_BuildValue("(ddd)", v.x, v.y, v.z); }

// The "f" format writes straight into the float components and requires a tuple of exactly three
// numbers. On failure some components may already have been written, so callers must not use v.
bool toVector(PyObject* value, Vector3& v) { return PyArg_ParseTuple(value, "fff", &v.x, &v.y, &v.z); }

// ---- overridable slots, called with dispatch

PyObject* copyCall(PyObject*, PyObject* value) {
    SplineObject* s = spline(value);
    // The final false leaves the override look-up on, so a Python subclass that overrides copy is
    // honoured. The same flag has this meaning in the other dispatching calls below.
    return s ? s->table->copy(s, false) : nullptr;
}

PyObject* isEvaluableCall(PyObject*, PyObject* value) {
    SplineObject* s = spline(value);
    return s ? PyBool_FromLong(s->table->isEvaluable(s, false)) : nullptr;
}

// getLength(spline) with the resolution left out, or getLength(spline, resolution).
PyObject* getLengthCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 1 && nargs != 2) return kv::raise(PyExc_TypeError, "usage: getLength(spline[, resolution])");
    SplineObject* s = spline(args[0]);
    if (s == nullptr) return nullptr;
    // Calls without the second argument so that the default declared with getLength applies. No
    // copy of that default is kept here, so the two cannot drift apart.
    if (nargs == 1) return PyFloat_FromDouble(spline_core::getLength(s));
    std::int64_t resolution;
    if (!kv::toInt64(args[1], resolution)) return nullptr;
    return PyFloat_FromDouble(spline_core::getLength(s, static_cast<int>(resolution)));
}

// ---- native-only slots

PyObject* segmentAmountCall(PyObject*, PyObject* value) {
    LinearSplineObject* s = linear(value);
    // table() gives the LinearSpline table, whose extra slots cannot be reached through the plain
    // table field of SplineObject.
    return s ? PyLong_FromLong(s->table()->getSegmentAmount(s)) : nullptr;
}

PyObject* copyLinearCall(PyObject*, PyObject* value) {
    LinearSplineObject* s = linear(value);
    return s ? s->table()->copyLinear(s, false) : nullptr;
}

// The evaluation functions by name, as the samplers receive them from the table.
spline_core::SplineEvaluationFunction* evaluationFunction(const SplineTable* t, PyObject* name) {
    // The type test comes first so that a non-string gets the clearer TypeError below. If the
    // object is a string but has no UTF-8 form, PyUnicode_AsUTF8 has already set an exception and
    // that one is kept.
    const char* text = PyUnicode_Check(name) ? PyUnicode_AsUTF8(name) : nullptr;
    if (text == nullptr) {
        if (!PyErr_Occurred()) kv::raise(PyExc_TypeError, "an evaluation name is required");
        return nullptr;
    }
    std::string_view n(text);
    if (n == "evaluate") return t->evaluate_LowLevel;
    if (n == "tangent") return t->evaluateTangent_LowLevel;
    if (n == "uniform") return t->evaluateUniform_LowLevel;
    if (n == "uniformTangent") return t->evaluateUniformTangent_LowLevel;
    kv::raise(PyExc_ValueError, "unknown evaluation %s", text);
    return nullptr;
}

// evaluateLowLevel(spline, name, parameter): the point the evaluation function writes, starting
// from zeroed storage, as a tuple.
PyObject* evaluateCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 3, "evaluateLowLevel(spline, evaluation, parameter)")) return nullptr;
    SplineObject* s = spline(args[0]);
    if (s == nullptr) return nullptr;
    auto* function = evaluationFunction(s->table, args[1]);
    float parameter;
    // The function is tested before the parameter is converted, so an unknown name is reported in
    // preference to a bad number, and no conversion runs with an exception pending.
    if (function == nullptr || !kv::toFloat(args[2], parameter)) return nullptr;
    // Zeroing makes the outcome repeatable: a component the function does not write reads as 0
    // instead of whatever was on the stack.
    Vector3 result{0.0f, 0.0f, 0.0f};
    function(s, parameter, &result);
    return vectorTuple(result);
}

// Expects args to point at the amount, with start and end after it, so callers with a spline and a
// second argument in front pass args + 2. On failure amount is left untouched, though start may
// already be set.
bool samplingArguments(PyObject* const* args, long& amount, float& start, float& end) {
    std::int64_t wide;
    if (!kv::toInt64(args[0], wide) || !kv::toFloat(args[1], start) || !kv::toFloat(args[2], end))
        return false;
    amount = wide;
    return true;
}

// Zeroed storage of `amount` elements (one at least where one is written), handed to `fill`.
template <class Fill>
PyObject* intoNewList(long amount, Fill fill) {
    // A negative amount produces an empty list, but fill still runs, and the callers' lambdas
    // capture the original amount. An amount of -3 therefore allocates 0 elements while the slot
    // is told -3.
    kv::Ref out = kv::Ref::steal(reinterpret_cast<PyObject*>(vectorLists.create(std::max(amount, 0L))));
    if (!out) return nullptr;
    auto* list = reinterpret_cast<core_lists::Vector3DList*>(out.get());
    // Elements the sampler leaves alone read as (0, 0, 0), so a short write shows up the same way
    // on each run.
    std::fill_n(list->data, list->length, Vector3{0.0f, 0.0f, 0.0f});
    fill(list->data);
    // Ownership passes to the caller here. Until this point the Ref holds the only reference taken
    // in this function and drops the list on an early return.
    return out.release();
}

// (spline, evaluation, amount, start, end), as the sampling faces take them.
struct Sampling {
    // Not released here, so it relies on the caller's argument array keeping the spline alive for
    // the length of the call.
    SplineObject* s = nullptr;
    spline_core::SplineEvaluationFunction* function = nullptr;
    long amount = 0;
    float start = 0.0f, end = 0.0f;

    bool parse(PyObject* const* args, Py_ssize_t nargs, const char* usage) {
        if (!arity(nargs, 5, usage)) return false;
        s = spline(args[0]);
        // A failed cast leaves function null, so the single test below covers a wrong type and an
        // unknown name alike.
        function = s ? evaluationFunction(s->table, args[1]) : nullptr;
        return function != nullptr && samplingArguments(args + 2, amount, start, end);
    }

    // Only the sampling slot comes from the given table. The evaluation function stays the one
    // that parse took from the spline's own table.
    PyObject* through(const SplineTable* table) const {
        return intoNewList(amount, [&](Vector3* output) {
            table->sampleEvaluationFunction_LowLevel(s, function, amount, start, end, output);
        });
    }
};

// sampleLowLevel(spline, evaluation, amount, start, end): sampleEvaluationFunction_LowLevel.
PyObject* sampleLowLevelCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Sampling c;
    if (!c.parse(args, nargs, "sampleLowLevel(spline, evaluation, amount, start, end)")) return nullptr;
    return c.through(c.s->table);
}

// sampleEachLowLevel(spline, evaluation, amount, start, end): Spline's own
// sampleEvaluationFunction_LowLevel, one evaluation call per sample, whatever the kind's table holds.
PyObject* sampleEachLowLevelCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Sampling c;
    if (!c.parse(args, nargs, "sampleEachLowLevel(spline, evaluation, amount, start, end)")) return nullptr;
    // Passing the base table while keeping the spline's own evaluation function gives results that
    // can be set beside those of sampleLowLevelCall for the same arguments.
    return c.through(splineTable);
}

// sampleOnIsas(spline, evaluation, amount, start, end): the kind's written-out sampling loop in
// each instruction set this processor runs ("evaluate" or "uniform"), a list each; None where the
// loop leaves the spline to its function.
PyObject* sampleOnIsasCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Sampling c;
    if (!c.parse(args, nargs, "sampleOnIsas(spline, evaluation, amount, start, end)")) return nullptr;
    auto [s, function, amount, start, end] = c;
    // Decided by comparing pointers, not names. The tangent functions match neither slot and end
    // in the ValueError below.
    const bool uniform = function == s->table->evaluateUniform_LowLevel;
    if (!uniform && function != s->table->evaluate_LowLevel)
        return kv::raise(PyExc_ValueError, "only point evaluations have loops");
    // PyObject_TypeCheck accepts subclasses, so a type derived from CubicSpline also takes the
    // cubic point layout.
    const bool isCubic = PyObject_TypeCheck(args[0], cubicType);
    kv::Ref runs = kv::Ref::steal(PyList_New(0));
    if (!runs) return nullptr;
    // The levels are consecutive integers from 0, and the processor's own level is included: if
    // processorIsa() converts to 2, levels 0, 1 and 2 run and the result holds three lists.
    for (int level = 0; level <= static_cast<int>(kv::processorIsa()); ++level) {
        bool ran = true;
        // intoNewList runs the lambda before it returns, so ran is settled by the time it is read.
        // run is tested first because a failed allocation never reaches the lambda and leaves ran
        // true.
        kv::Ref run = kv::Ref::steal(intoNewList(amount, [&](Vector3* output) {
            auto isa = static_cast<kv::VectorIsa>(level);
            ran = isCubic ? spline_core::sampleInBlocks<spline_core::CubicPoints>(isa, s, function, uniform, amount,
                                                                                  start, end, output)
                          : spline_core::sampleInBlocks<spline_core::LinearPoints>(isa, s, function, uniform,
                                                                                   amount, start, end, output);
        }));
        if (!run) return nullptr;
        // One refusal ends the call, and the lists gathered for lower levels are dropped with
        // runs. The caller thus gets either a list for each level or None, not a partial tuple.
        if (!ran) return kv::newNone();
        if (PyList_Append(runs.get(), run.get()) < 0) return nullptr;
    }
    return PyList_AsTuple(runs.get());
}

// samplesLowLevel(spline, uniform, amount, start, end): getSamples_LowLevel or
// getUniformSamples_LowLevel.
PyObject* samplesLowLevelCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 5, "samplesLowLevel(spline, uniform, amount, start, end)")) return nullptr;
    SplineObject* s = spline(args[0]);
    // -1 stands both for a failed cast and for a truth test that raised. Either way an exception
    // is set, and one comparison below catches both.
    int uniform = s ? PyObject_IsTrue(args[1]) : -1;
    long amount;
    float start, end;
    if (uniform < 0 || !samplingArguments(args + 2, amount, start, end)) return nullptr;
    // The two slots share a signature, so the choice is made once and the lambda calls whichever
    // pointer was picked.
    auto sampler = uniform ? s->table->getUniformSamples_LowLevel : s->table->getSamples_LowLevel;
    return intoNewList(amount, [&](Vector3* output) { sampler(s, amount, start, end, output); });
}

// sample(spline, evaluation, amount, start, end): the checked sampleEvaluationFunction.
PyObject* sampleCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 5, "sample(spline, evaluation, amount, start, end)")) return nullptr;
    SplineObject* s = spline(args[0]);
    auto* function = s ? evaluationFunction(s->table, args[1]) : nullptr;
    long amount;
    float start, end;
    if (function == nullptr || !samplingArguments(args + 2, amount, start, end)) return nullptr;
    // No list is prepared here, unlike in the low-level calls: the slot produces its own result,
    // which is passed on as it comes, null included.
    return reinterpret_cast<PyObject*>(s->table->sampleEvaluationFunction(s, function, amount, start, end));
}

// evaluateFunction(spline, evaluation, parameter): the checked evaluateEvaluationFunction.
PyObject* evaluateFunctionCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 3, "evaluateFunction(spline, evaluation, parameter)")) return nullptr;
    SplineObject* s = spline(args[0]);
    auto* function = s ? evaluationFunction(s->table, args[1]) : nullptr;
    float parameter;
    if (function == nullptr || !kv::toFloat(args[2], parameter)) return nullptr;
    // The slot returns a Python object itself, so there is no zeroed Vector3 and no tuple
    // conversion as in evaluateCall.
    return s->table->evaluateEvaluationFunction(s, function, parameter);
}

// Native sampling through the table with dispatch: getSamples(spline, amount).
PyObject* getSamplesCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 2, "getSamples(spline, amount)")) return nullptr;
    SplineObject* s = spline(args[0]);
    std::int64_t amount;
    if (s == nullptr || !kv::toInt64(args[1], amount)) return nullptr;
    // Goes through the spline_core helper instead of naming the slot here, so whatever arguments
    // that helper supplies besides the amount are part of what gets exercised.
    return reinterpret_cast<PyObject*>(spline_core::getSamples(s, amount));
}

PyObject* ensureUniformCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 2, "ensureUniformConverter(spline, resolution)")) return nullptr;
    SplineObject* s = spline(args[0]);
    std::int64_t resolution;
    if (s == nullptr || !kv::toInt64(args[1], resolution)) return nullptr;
    // The slot's own object is returned, with the override look-up on, so an exception raised by a
    // Python override reaches the caller as a null result.
    return s->table->ensureUniformConverter(s, resolution, false);
}

PyObject* toUniformLowLevelCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 2, "toUniformParameterLowLevel(spline, t)")) return nullptr;
    SplineObject* s = spline(args[0]);
    float t;
    if (s == nullptr || !kv::toFloat(args[1], t)) return nullptr;
    return PyFloat_FromDouble(s->table->toUniformParameter_LowLevel(s, t));
}

// projectLowLevel(spline, (x, y, z)).
PyObject* projectLowLevelCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 2, "projectLowLevel(spline, point)")) return nullptr;
    SplineObject* s = spline(args[0]);
    Vector3 point;
    if (s == nullptr || !toVector(args[1], point)) return nullptr;
    // The point lives on this function's stack, so its address is good only for the duration of
    // the call.
    return s->table->project_LowLevel(s, &point);
}

// trimmedCopyLowLevel(spline, start, end, narrowed): the shared slot, or the kind's narrowed one.
PyObject* trimmedCopyLowLevelCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 4, "trimmedCopyLowLevel(spline, start, end, narrowed)")) return nullptr;
    SplineObject* s = spline(args[0]);
    float start, end;
    // Uses the same -1 convention as samplesLowLevelCall. Start and end are converted before the
    // branch, so a bad number fails alike for the shared and the narrowed slot.
    int narrowed = s ? PyObject_IsTrue(args[3]) : -1;
    if (narrowed < 0 || !kv::toFloat(args[1], start) || !kv::toFloat(args[2], end)) return nullptr;
    if (!narrowed) return s->table->getTrimmedCopy_LowLevel(s, start, end);
    // The cubic type is tried first without raising. Anything else goes to linear(), whose failed
    // check becomes the error for a spline that is neither kind.
    if (PyObject_TypeCheck(args[0], cubicType)) {
        CubicSplineObject* c = cubic(args[0]);
        return c->table()->getTrimmedCopyCubic_LowLevel(c, start, end);
    }
    LinearSplineObject* l = linear(args[0]);
    return l ? reinterpret_cast<PyObject*>(l->table()->getTrimmedCopyLinear_LowLevel(l, start, end)) : nullptr;
}

// trimmedCopy(spline[, start[, end]]): the entry point with dispatch, defaults where left out.
PyObject* trimmedCopyCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs < 1 || nargs > 3) return kv::raise(PyExc_TypeError, "usage: trimmedCopy(spline[, start[, end]])");
    SplineObject* s = spline(args[0]);
    float start, end;
    // Each conversion is guarded by the count, so start or end stays uninitialised when left out.
    // The returns below read only what was converted: with two arguments start is used and end is
    // not.
    if (s == nullptr || (nargs > 1 && !kv::toFloat(args[1], start)) || (nargs > 2 && !kv::toFloat(args[2], end)))
        return nullptr;
    if (nargs == 1) return spline_core::getTrimmedCopy(s);
    if (nargs == 2) return spline_core::getTrimmedCopy(s, start);
    return spline_core::getTrimmedCopy(s, start, end);
}

// partialLength(spline, start, end): with dispatch and the resolution left out.
PyObject* partialLengthCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 3, "partialLength(spline, start, end)")) return nullptr;
    SplineObject* s = spline(args[0]);
    float start, end;
    if (s == nullptr || !kv::toFloat(args[1], start) || !kv::toFloat(args[2], end)) return nullptr;
    // The missing fourth argument makes the helper fall back on its default resolution, as
    // getLengthCall does with one argument.
    return PyFloat_FromDouble(spline_core::getPartialLength(s, start, end));
}

// projectExtended(spline, point), with dispatch, as the revolve generator calls it.
PyObject* projectExtendedCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 2, "projectExtended(spline, point)")) return nullptr;
    SplineObject* s = spline(args[0]);
    // The point is forwarded as the Python object it came in as, unlike in projectLowLevelCall, so
    // converting it is left to the slot or to a Python override.
    return s ? s->table->projectExtended(s, args[1], false) : nullptr;
}

// ---- CubicSpline's own slots

PyObject* cubicSegmentAmountCall(PyObject*, PyObject* value) {
    CubicSplineObject* s = cubic(value);
    // The cubic table has its own getSegmentAmount, separate from the linear one called in
    // segmentAmountCall, so the object must be cast to the matching kind first.
    return s ? PyLong_FromLong(s->table()->getSegmentAmount(s)) : nullptr;
}

PyObject* cubicCopyCall(PyObject*, PyObject* value) {
    CubicSplineObject* s = cubic(value);
    return s ? s->table()->copyCubic(s, false) : nullptr;
}

// cubicSegmentData(spline, parameter): (t, (P0, P1, P2, P3)) as tuples.
PyObject* cubicSegmentDataCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 2, "cubicSegmentData(spline, parameter)")) return nullptr;
    CubicSplineObject* s = cubic(args[0]);
    float parameter;
    if (s == nullptr || !kv::toFloat(args[1], parameter)) return nullptr;
    // t and the pointers are outputs, given starting values only so that they are never
    // indeterminate. getSegmentData must set all four pointers, because they are dereferenced
    // straight after the call.
    float t = -1.0f;
    Vector3* p[4] = {};
    s->table()->getSegmentData(s, parameter, &t, p);
    // "N" hands each new tuple's reference to the result, where "O" would add a second one and
    // leak the tuple. The values are copied out, so the result does not depend on the spline's
    // storage.
    return Py_BuildValue("(d(NNNN))", t, vectorTuple(*p[0]), vectorTuple(*p[1]), vectorTuple(*p[2]),
                         vectorTuple(*p[3]));
}

// cubicSmoothHandles(spline[, strength]): the table's calculateSmoothHandles, with dispatch, the
// native default where the strength is left out.
PyObject* cubicSmoothHandlesCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 1 && nargs != 2) return kv::raise(PyExc_TypeError, "usage: cubicSmoothHandles(spline[, strength])");
    CubicSplineObject* s = cubic(args[0]);
    float strength;
    // strength is converted only when given. With one argument it stays uninitialised, and the
    // return below picks the overload that does not read it.
    if (s == nullptr || (nargs == 2 && !kv::toFloat(args[1], strength))) return nullptr;
    return nargs == 1 ? cubic_spline::calculateSmoothHandles(s) : cubic_spline::calculateSmoothHandles(s, strength);
}

// cubicAppendPoint(spline, point, leftHandle, rightHandle), with dispatch.
PyObject* cubicAppendPointCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 4, "cubicAppendPoint(spline, point, leftHandle, rightHandle)")) return nullptr;
    CubicSplineObject* s = cubic(args[0]);
    // Point and handles are passed on as Python objects, so an override in a subclass sees exactly
    // what the caller supplied.
    return s ? s->table()->appendPoint(s, args[1], args[2], args[3], false) : nullptr;
}

// smoothControlPoints(point, previous, next, strength): (leftHandle, rightHandle).
PyObject* smoothControlPointsCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 4, "smoothControlPoints(point, previous, next, strength)")) return nullptr;
    // The handles start at zero, while the three inputs need no initial value because a failed
    // toVector returns before they are read.
    Vector3 point, previous, next, left{}, right{};
    float strength;
    if (!toVector(args[0], point) || !toVector(args[1], previous) || !toVector(args[2], next) ||
        !kv::toFloat(args[3], strength))
        return nullptr;
    // The function takes addresses, inputs before outputs, and reports nothing back; left and
    // right are the only results.
    calculateSmoothControlPoints(&point, &previous, &next, strength, &left, &right);
    return Py_BuildValue("(NN)", vectorTuple(left), vectorTuple(right));
}

// trimmedSegment(right, t, (P1, P2, P3, P4)): the kept part's four control points.
PyObject* trimmedSegmentCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 3, "trimmedSegment(right, t, (p1, p2, p3, p4))")) return nullptr;
    int right = PyObject_IsTrue(args[0]);
    float t;
    Vector3 p[4], out[4]{};
    // Two kinds of failure meet here. A truth test or number conversion that failed has already
    // set an exception, which is kept; a wrong container or length has not, so the TypeError is
    // raised for it.
    if (right < 0 || !kv::toFloat(args[1], t) || !PyTuple_Check(args[2]) || PyTuple_GET_SIZE(args[2]) != 4)
        return PyErr_Occurred() ? nullptr : kv::raise(PyExc_TypeError, "four control points are required");
    // All four points are converted before the call, so a bad one, say the third, returns null
    // without running either trim function. The arrays are then passed as eight separate pointers,
    // four inputs followed by four outputs.
    for (Py_ssize_t i = 0; i < 4; ++i)
        if (!toVector(PyTuple_GET_ITEM(args[2], i), p[i])) return nullptr;
    (right ? calcRightTrimmedSegment : calcLeftTrimmedSegment)(t, p, p + 1, p + 2, p + 3, out, out + 1, out + 2,
                                                                out + 3);
    return Py_BuildValue("(NNNN)", vectorTuple(out[0]), vectorTuple(out[1]), vectorTuple(out[2]),
                         vectorTuple(out[3]));
}

// The flag must agree with the wrapped signature: METH_O passes one object, METH_FASTCALL an array
// and a count. The entry of nulls marks the end of the table and has to stay last.
PyMethodDef methods[] = {
    {"splineCopy", kv::method<copyCall>(), METH_O, nullptr},
    {"splineIsEvaluable", kv::method<isEvaluableCall>(), METH_O, nullptr},
    {"splineGetLength", kv::method<getLengthCall>(), METH_FASTCALL, nullptr},
    {"linearSegmentAmount", kv::method<segmentAmountCall>(), METH_O, nullptr},
    {"linearCopy", kv::method<copyLinearCall>(), METH_O, nullptr},
    {"splineEvaluateLowLevel", kv::method<evaluateCall>(), METH_FASTCALL, nullptr},
    {"splineSampleLowLevel", kv::method<sampleLowLevelCall>(), METH_FASTCALL, nullptr},
    {"splineSampleEachLowLevel", kv::method<sampleEachLowLevelCall>(), METH_FASTCALL, nullptr},
    {"splineSampleOnIsas", kv::method<sampleOnIsasCall>(), METH_FASTCALL, nullptr},
    {"splineSamplesLowLevel", kv::method<samplesLowLevelCall>(), METH_FASTCALL, nullptr},
    {"splineSample", kv::method<sampleCall>(), METH_FASTCALL, nullptr},
    {"splineEvaluateFunction", kv::method<evaluateFunctionCall>(), METH_FASTCALL, nullptr},
    {"splineGetSamples", kv::method<getSamplesCall>(), METH_FASTCALL, nullptr},
    {"splineEnsureUniformConverter", kv::method<ensureUniformCall>(), METH_FASTCALL, nullptr},
    {"splineToUniformParameterLowLevel", kv::method<toUniformLowLevelCall>(), METH_FASTCALL, nullptr},
    {"splineProjectLowLevel", kv::method<projectLowLevelCall>(), METH_FASTCALL, nullptr},
    {"splineTrimmedCopyLowLevel", kv::method<trimmedCopyLowLevelCall>(), METH_FASTCALL, nullptr},
    {"splineTrimmedCopy", kv::method<trimmedCopyCall>(), METH_FASTCALL, nullptr},
    {"splinePartialLength", kv::method<partialLengthCall>(), METH_FASTCALL, nullptr},
    {"splineProjectExtended", kv::method<projectExtendedCall>(), METH_FASTCALL, nullptr},
    {"cubicSegmentAmount", kv::method<cubicSegmentAmountCall>(), METH_O, nullptr},
    {"cubicCopy", kv::method<cubicCopyCall>(), METH_O, nullptr},
    {"cubicSegmentData", kv::method<cubicSegmentDataCall>(), METH_FASTCALL, nullptr},
    {"cubicSmoothHandles", kv::method<cubicSmoothHandlesCall>(), METH_FASTCALL, nullptr},
    {"cubicAppendPoint", kv::method<cubicAppendPointCall>(), METH_FASTCALL, nullptr},
    {"smoothControlPoints", kv::method<smoothControlPointsCall>(), METH_FASTCALL, nullptr},
    {"trimmedSegment", kv::method<trimmedSegmentCall>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// A namespace-scope object, so its constructor receives the table and bind during static
// initialisation, before any spline type has been looked up.
Register section({"splines", methods, bind});

}  // namespace
}  // namespace kvtest
