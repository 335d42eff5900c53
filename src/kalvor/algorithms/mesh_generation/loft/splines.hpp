// What both lofts do with their input splines: take them once per call, test them, choose and
// prepare their evaluation by distribution type, and read their closed flags.
#pragma once
#include "kalvor/algorithms/mesh_generation/loft/state.hpp"

#include <cmath>

namespace kalvor::loft {

enum class Distribution { resolution, uniform, other };

inline constexpr char kResolution[] = "RESOLUTION";
inline constexpr char kUniform[] = "UNIFORM";

inline Distribution distributionOf(PyObject* text) {
    if (text == Py_None) return Distribution::other;
    if (PyUnicode_CompareWithASCIIString(text, kResolution) == 0) return Distribution::resolution;
    if (PyUnicode_CompareWithASCIIString(text, kUniform) == 0) return Distribution::uniform;
    return Distribution::other;
}

inline PyObject* raiseUnknownDistribution(const char* attribute) {
    return kv::raise(PyExc_ValueError, "%s has to be '%s' or '%s'", attribute, kResolution, kUniform);
}

// The list's items as they are now, held for the call: Python code run later in the call (an
// override) may change the list, not these. None raises TypeError, as taking its length does.
inline kv::Ref takeSplines(PyObject* splines) {
    if (PyObject_Length(splines) < 0) return kv::Ref();
    return kv::Ref::steal(PyList_AsTuple(splines));
}

inline SplineObject* splineAt(PyObject* splines, Py_ssize_t index) {
    return reinterpret_cast<SplineObject*>(PyTuple_GET_ITEM(splines, index));
}

// The script-visible isEvaluable, so a subclass's answer counts: 1, 0, or -1 on an error.
inline int isEvaluable(PyObject* spline) {
    kv::Ref answer = kv::Ref::steal(PyObject_CallMethodNoArgs(spline, names.isEvaluable.get()));
    return answer ? PyObject_IsTrue(answer.get()) : -1;
}

// validate's test: 1 when every item is an evaluable Spline, else 0; -1 on an error.
inline int allEvaluable(PyObject* splines) {
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(splines); ++i) {
        PyObject* item = PyTuple_GET_ITEM(splines, i);
        if (!PyObject_TypeCheck(item, bound.splineType)) return 0;
        int evaluable = isEvaluable(item);
        if (evaluable <= 0) return evaluable;
    }
    return 1;
}

// The compute operations' test: a None item or one that cannot be evaluated would leave points
// unset; any other object is not a spline at all.
inline bool checkSplines(PyObject* splines) {
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(splines); ++i) {
        PyObject* item = PyTuple_GET_ITEM(splines, i);
        if (item == Py_None) return kv::fail(PyExc_ValueError, "splines[%zd] is None", i);
        if (!PyObject_TypeCheck(item, bound.splineType))
            return kv::fail(kv::raiseCannotConvert(item, bound.splineType));
        int evaluable = isEvaluable(item);
        if (evaluable < 0) return false;
        if (evaluable == 0)
            return kv::fail(PyExc_ValueError, "splines[%zd] is not evaluable", i);
    }
    return true;
}

// The uniform table through ensureUniformConverter, an override included, then tested: an
// override that builds none must not leave the spline sampled at parameter 0.
inline bool ensureUniformTable(SplineObject* spline, long resolution) {
    kv::Ref done = kv::Ref::steal(spline->table->ensureUniformConverter(spline, resolution, false));
    if (!done) return false;
    return static_cast<bool>(kv::Ref::steal(spline->table->checkUniformConverter(spline)));
}

inline bool hasUniformTable(SplineObject* spline) {
    return static_cast<bool>(kv::Ref::steal(spline->table->checkUniformConverter(spline)));
}

// The spline's evaluation for a known distribution.
inline SplineEvaluationFunction* evaluationOf(SplineObject* spline, Distribution distribution) {
    return distribution == Distribution::uniform ? spline->table->evaluateUniform_LowLevel
                                                 : spline->table->evaluate_LowLevel;
}

// 1 when the attribute `cyclic` of every item is true (an empty iterable included), 0 at the first
// that is not, -1 on an error.
inline int allCyclic(PyObject* iterable) {
    kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(iterable));
    if (!iterator) return -1;
    while (kv::Ref item = kv::Ref::steal(PyIter_Next(iterator.get()))) {
        kv::Ref cyclic = kv::Ref::steal(PyObject_GetAttr(item.get(), names.cyclic.get()));
        int truth = cyclic ? PyObject_IsTrue(cyclic.get()) : -1;
        if (truth <= 0) return truth;
    }
    return PyErr_Occurred() ? -1 : 1;
}

inline PyObject* pyAllSplinesCyclic(PyObject*, PyObject* splines) {
    int all = allCyclic(splines);
    return all < 0 ? nullptr : PyBool_FromLong(all);
}

// validate's range: ordered, then each clamped to [0, 1]; a NaN stays and makes validate fail.
inline void normaliseRange(float& start, float& end) {
    float lo = start, hi = end;
    if (start > end) {
        lo = end;
        hi = start;
    }
    auto clamped = [](float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); };
    start = clamped(lo);
    end = clamped(hi);
}

// validate's tests once its stores are made: a NaN range (the clamp lets it through), an unknown
// distribution, fewer than 2 splines, an item that is not an evaluable Spline. None raises TypeError.
inline PyObject* validateSplines(float start, float end, bool distributionsKnown, PyObject* splines) {
    if (std::isnan(start) || std::isnan(end) || !distributionsKnown) Py_RETURN_FALSE;
    kv::Ref held = takeSplines(splines);
    if (!held) return nullptr;
    if (PyTuple_GET_SIZE(held.get()) < 2) Py_RETURN_FALSE;
    int valid = allEvaluable(held.get());
    return valid < 0 ? nullptr : PyBool_FromLong(valid);
}

inline bool inRange(float start, float end) { return 0.0f <= start && start <= end && end <= 1.0f; }

inline PyObject* raiseRange() {
    return kv::raise(PyExc_ValueError, "start and end have to satisfy 0 <= start <= end <= 1");
}

}  // namespace kalvor::loft
