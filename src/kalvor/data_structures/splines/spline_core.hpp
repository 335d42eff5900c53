// Native contract of kalvor.data_structures.splines.spline_core: the layout every spline starts
// with and the 33-slot method table through which other modules reach any spline.
//
// Overridable operations carry `skipDispatch`: native callers pass false so that a Python
// subclass's method of the same name runs; the class's own Python method passes true. The
// `_LowLevel` operations check nothing: the spline is evaluable (at least two points), parameters
// lie in [0, 1], output storage holds `amount` elements and, for the uniform ones, the uniform
// table exists (ensureUniformConverter first).
#pragma once
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/math/types.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace kalvor::spline_core {

inline constexpr char kModule[] = "kalvor.data_structures.splines.spline_core";

using core_lists::FloatList;
using core_lists::Vector3DList;

struct SplineObject;

// Writes the point (or tangent) at a plain or uniform parameter into `result`.
using SplineEvaluationFunction = void(SplineObject* self, float parameter, Vector3* result);

struct SplineTable {
    // A new spline of the same kind, or None from a Python override.
    PyObject* (*copy)(SplineObject* self, bool skipDispatch);
    void (*markChanged)(SplineObject* self, bool skipDispatch);
    bool (*isEvaluable)(SplineObject* self, bool skipDispatch);
    PyObject* (*transform)(SplineObject* self, PyObject* matrix, bool skipDispatch);
    double (*getLength)(SplineObject* self, int resolution, bool skipDispatch);
    double (*getPartialLength)(SplineObject* self, float start, float end, int resolution,
                               bool skipDispatch);
    PyObject* (*project)(SplineObject* self, PyObject* point, bool skipDispatch);
    PyObject* (*projectExtended)(SplineObject* self, PyObject* point, bool skipDispatch);
    PyObject* (*project_LowLevel)(SplineObject* self, Vector3* point);
    PyObject* (*getTrimmedCopy)(SplineObject* self, float start, float end, bool skipDispatch);
    PyObject* (*getTrimmedCopy_LowLevel)(SplineObject* self, float start, float end);
    PyObject* (*toUniformParameter)(SplineObject* self, float t, bool skipDispatch);
    float (*toUniformParameter_LowLevel)(SplineObject* self, float t);
    PyObject* (*ensureUniformConverter)(SplineObject* self, long resolution, bool skipDispatch);
    PyObject* (*updateUniformParameters)(SplineObject* self, long resolution);
    PyObject* (*checkUniformConverter)(SplineObject* self);
    Vector3DList* (*getSamples)(SplineObject* self, long amount, float start, float end,
                                bool skipDispatch);
    Vector3DList* (*getTangentSamples)(SplineObject* self, long amount, float start, float end,
                                       bool skipDispatch);
    Vector3DList* (*getUniformSamples)(SplineObject* self, long amount, float start, float end,
                                       bool skipDispatch);
    Vector3DList* (*getUniformTangentSamples)(SplineObject* self, long amount, float start,
                                              float end, bool skipDispatch);
    void (*getSamples_LowLevel)(SplineObject* self, long amount, float start, float end,
                                Vector3* output);
    void (*getUniformSamples_LowLevel)(SplineObject* self, long amount, float start, float end,
                                       Vector3* output);
    Vector3DList* (*sampleEvaluationFunction)(SplineObject* self, SplineEvaluationFunction* evaluate,
                                              long amount, float start, float end);
    void (*sampleEvaluationFunction_LowLevel)(SplineObject* self, SplineEvaluationFunction* evaluate,
                                              long amount, float start, float end, Vector3* output);
    PyObject* (*evaluate)(SplineObject* self, float parameter, bool skipDispatch);
    PyObject* (*evaluateTangent)(SplineObject* self, float parameter, bool skipDispatch);
    PyObject* (*evaluateUniform)(SplineObject* self, float parameter, bool skipDispatch);
    PyObject* (*evaluateUniformTangent)(SplineObject* self, float parameter, bool skipDispatch);
    PyObject* (*evaluateEvaluationFunction)(SplineObject* self, SplineEvaluationFunction* evaluate,
                                            float parameter);
    SplineEvaluationFunction* evaluate_LowLevel;
    SplineEvaluationFunction* evaluateTangent_LowLevel;
    SplineEvaluationFunction* evaluateUniform_LowLevel;
    SplineEvaluationFunction* evaluateUniformTangent_LowLevel;

    static constexpr const char* kSlotNames[] = {
        "copy",
        "markChanged",
        "isEvaluable",
        "transform",
        "getLength",
        "getPartialLength",
        "project",
        "projectExtended",
        "project_LowLevel",
        "getTrimmedCopy",
        "getTrimmedCopy_LowLevel",
        "toUniformParameter",
        "toUniformParameter_LowLevel",
        "ensureUniformConverter",
        "updateUniformParameters",
        "checkUniformConverter",
        "getSamples",
        "getTangentSamples",
        "getUniformSamples",
        "getUniformTangentSamples",
        "getSamples_LowLevel",
        "getUniformSamples_LowLevel",
        "sampleEvaluationFunction",
        "sampleEvaluationFunction_LowLevel",
        "evaluate",
        "evaluateTangent",
        "evaluateUniform",
        "evaluateUniformTangent",
        "evaluateEvaluationFunction",
        "evaluate_LowLevel",
        "evaluateTangent_LowLevel",
        "evaluateUniform_LowLevel",
        "evaluateUniformTangent_LowLevel"};
};

struct SplineObject {
    PyObject_HEAD
    const SplineTable* table;
    std::int32_t cyclic;  // 0 or 1
    PyObject* type;       // "POLY", "BEZIER", or None on a Spline itself
    // The uniform-parameter table; null until ensureUniformConverter builds one, and again after
    // markChanged.
    FloatList* uniformParameters;

    PyObject* object() { return reinterpret_cast<PyObject*>(this); }
};

// A kind's slot names: Spline's, then its own.
template <std::size_t N>
constexpr auto kindSlotNames(const char* const (&own)[N]) {
    constexpr std::size_t shared = std::size(SplineTable::kSlotNames);
    std::array<const char*, shared + N> names{};
    for (std::size_t i = 0; i < shared; ++i) names[i] = SplineTable::kSlotNames[i];
    for (std::size_t i = 0; i < N; ++i) names[shared + i] = own[i];
    return names;
}

// The operations whose parameters have defaults, as native callers reach them: through the table,
// with dispatch.
inline double getLength(SplineObject* spline, int resolution = 0) {
    return spline->table->getLength(spline, resolution, false);
}
inline double getPartialLength(SplineObject* spline, float start, float end, int resolution = 100) {
    return spline->table->getPartialLength(spline, start, end, resolution, false);
}
inline PyObject* getTrimmedCopy(SplineObject* spline, float start = 0.0f, float end = 1.0f) {
    return spline->table->getTrimmedCopy(spline, start, end, false);
}
inline Vector3DList* getSamples(SplineObject* spline, long amount, float start = 0.0f,
                                float end = 1.0f) {
    return spline->table->getSamples(spline, amount, start, end, false);
}

}  // namespace kalvor::spline_core
