// Spline lengths: chord sums over samples. Neither raises: errors go to the unraisable hook and
// the length is 0.0.
#pragma once
#include "kalvor/data_structures/splines/spline_core/arguments.hpp"
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"
#include "kalvor/data_structures/splines/spline_core/state.hpp"

namespace kalvor::spline_core {

// Measures a spline by sampling points along it and adding up the distances between neighbours. A
// full length is a partial length from 0 to 1, and a partial length asks the table for samples, so
// the three operations form a chain in which each link can be overridden from Python. The Python
// wrappers parse arguments and enter with skipDispatch set, while native callers leave it unset to
// let overrides run. The results are plain doubles, so a failure can't be told from a real length
// of zero.
inline constexpr const char* kPartialLengthContext = kv::qualified<kModule, "Spline", "getPartialLength">;

// Out-of-range values are pulled in, as -0.5 to 0 and 1.5 to 1, because the checked getSamples
// would otherwise raise for them. A NaN fails both comparisons and is returned unchanged.
inline float clampedParameter(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

// The chord sum through `resolution` samples between the clamped parameters; never the chord
// back from the last sample to the first.
inline double partialLengthBody(SplineObject* self, float start, float end, int resolution) {
    // A spline that is not evaluable has length 0.0 without any report; only a failed sampling
    // reaches the hook.
    if (!self->table->isEvaluable(self, false)) return 0.0;
    // The final false lets a Python override of getSamples supply the points, so the length
    // follows what the override returns.
    kv::Ref samples = kv::Ref::steal(reinterpret_cast<PyObject*>(self->table->getSamples(
        self, resolution, clampedParameter(start), clampedParameter(end), false)));
    if (!samples) {
        kv::reportUnraisable(kPartialLengthContext);
        return 0.0;
    }
    // On a cyclic spline sampled from 0 to 1 with resolution 4, the points lie at 0, 0.25, 0.5 and
    // 0.75, which makes three chords.
    return bound.distanceSumOfVector3DList(reinterpret_cast<Vector3DList*>(samples.get()));
}

inline double getPartialLength(SplineObject* self, float start, float end, int resolution,
                               bool skipDispatch);

inline constexpr kv::Signature<3> partialLengthSignature{"getPartialLength",
                                                         {"start", "end", "resolution"}, {"100"}};
inline PyObject* pyGetPartialLength(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    float start, end;
    int resolution;
    // Start and end are required; only the resolution may be left out, and is then 100.
    if (!partialLengthSignature.bind(args, nargs, kwnames, given) || !kv::toFloat(given[0], start) ||
        !kv::toFloat(given[1], end) || !orDefault(given[2], 100, resolution, toInt32))
        return nullptr;
    return PyFloat_FromDouble(getPartialLength(asSpline(self), start, end, resolution, true));
}

inline double getPartialLength(SplineObject* self, float start, float end, int resolution,
                               bool skipDispatch) {
    // An override's result is converted by floatOrReport, so an exception or a value that is not a
    // number is reported and becomes 0.0 instead of reaching the native caller.
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.getPartialLength.get(),
                                              kv::method<pyGetPartialLength>(), start, end, resolution))
            return floatOrReport(*result, kPartialLengthContext);
    return partialLengthBody(self, start, end, resolution);
}

inline double getLength(SplineObject* self, int resolution, bool skipDispatch);

inline constexpr kv::Signature<1> lengthSignature{"getLength", {"resolution"}, {"0"}};
inline PyObject* pyGetLength(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    std::array<PyObject*, 1> given;
    int resolution;
    if (!lengthSignature.bind(args, nargs, kwnames, given) || !orDefault(given[0], 0, resolution, toInt32))
        return nullptr;
    return PyFloat_FromDouble(getLength(asSpline(self), resolution, true));
}

inline double getLength(SplineObject* self, int resolution, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.getLength.get(),
                                              kv::method<pyGetLength>(), resolution))
            return floatOrReport(*result, kv::qualified<kModule, "Spline", "getLength">);
    // Called through the table with dispatch on, so a kind's or a Python subclass's
    // getPartialLength also decides the full length.
    return self->table->getPartialLength(self, 0.0f, 1.0f, resolution, false);
}

}  // namespace kalvor::spline_core
