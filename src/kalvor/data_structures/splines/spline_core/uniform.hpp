// The uniform-parameter table: converting uniform parameters to plain ones, and building and
// keeping the table.
#pragma once
#include "kalvor/data_structures/splines/spline_core/arguments.hpp"
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"
#include "kalvor/data_structures/splines/spline_core/state.hpp"

namespace kalvor::spline_core {

inline PyObject* checkUniformConverter(SplineObject*) { return kv::raiseBare(PyExc_NotImplementedError); }

inline float toUniformParameter_LowLevel(SplineObject*, float) { return 0.0f; }

inline PyObject* toUniformParameterBody(SplineObject*, float) {
    return kv::raiseBare(PyExc_NotImplementedError);
}

inline PyObject* updateUniformParameters(SplineObject*, long) {
    return kv::raiseBare(PyExc_NotImplementedError);
}

inline PyObject* ensureUniformConverterBody(SplineObject*, long) {
    return kv::raiseBare(PyExc_NotImplementedError);
}

inline PyObject* toUniformParameter(SplineObject* self, float t, bool skipDispatch);
inline PyObject* pyToUniformParameter(PyObject* self, PyObject* value) {
    float t;
    if (!kv::toFloat(value, t)) return nullptr;
    return toUniformParameter(asSpline(self), t, true);
}
inline PyObject* toUniformParameter(SplineObject* self, float t, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.toUniformParameter.get(),
                                              pyToUniformParameter, t))
            return *result;
    return toUniformParameterBody(self, t);
}

inline PyObject* ensureUniformConverter(SplineObject* self, long resolution, bool skipDispatch);
inline PyObject* pyEnsureUniformConverter(PyObject* self, PyObject* value) {
    long resolution;
    if (!toLong(value, resolution)) return nullptr;
    return ensureUniformConverter(asSpline(self), resolution, true);
}
inline PyObject* ensureUniformConverter(SplineObject* self, long resolution, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.ensureUniformConverter.get(),
                                              pyEnsureUniformConverter, resolution))
            return *result;
    return ensureUniformConverterBody(self, resolution);
}

}  // namespace kalvor::spline_core
