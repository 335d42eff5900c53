// The checked entry points of projection and trimming, around each kind's native bodies.
#pragma once
#include "kalvor/data_structures/splines/spline_core/arguments.hpp"
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"
#include "kalvor/data_structures/splines/spline_core/state.hpp"

namespace kalvor::spline_core {

inline PyObject* projectBody(SplineObject*, PyObject*) { return kv::raiseBare(PyExc_NotImplementedError); }
inline PyObject* projectExtendedBody(SplineObject*, PyObject*) {
    return kv::raiseBare(PyExc_NotImplementedError);
}
inline PyObject* trimmedCopyBody(SplineObject*, float, float) {
    return kv::raiseBare(PyExc_NotImplementedError);
}

inline PyObject* project(SplineObject* self, PyObject* point, bool skipDispatch);
inline PyObject* pyProject(PyObject* self, PyObject* point) { return project(asSpline(self), point, true); }
inline PyObject* project(SplineObject* self, PyObject* point, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverride(self->object(), names.project.get(), pyProject, point))
            return *result;
    return projectBody(self, point);
}

inline PyObject* projectExtended(SplineObject* self, PyObject* point, bool skipDispatch);
inline PyObject* pyProjectExtended(PyObject* self, PyObject* point) {
    return projectExtended(asSpline(self), point, true);
}
inline PyObject* projectExtended(SplineObject* self, PyObject* point, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverride(self->object(), names.projectExtended.get(),
                                          pyProjectExtended, point))
            return *result;
    return projectExtendedBody(self, point);
}

inline PyObject* getTrimmedCopy(SplineObject* self, float start, float end, bool skipDispatch);

inline constexpr kv::Signature<2> trimmedCopySignature{"getTrimmedCopy", {"start", "end"}, 0};
inline PyObject* pyGetTrimmedCopy(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    float start, end;
    if (!trimmedCopySignature.bind(args, nargs, kwnames, given) ||
        !orDefault(given[0], 0.0f, start, kv::toFloat) || !orDefault(given[1], 1.0f, end, kv::toFloat))
        return nullptr;
    return getTrimmedCopy(asSpline(self), start, end, true);
}

inline PyObject* getTrimmedCopy(SplineObject* self, float start, float end, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.getTrimmedCopy.get(),
                                              kv::method(pyGetTrimmedCopy), start, end))
            return *result;
    return trimmedCopyBody(self, start, end);
}

}  // namespace kalvor::spline_core
