// The overridable operations that change or copy a whole spline: copy, isEvaluable, transform and
// appendPoint. Each holds the lists it works on: an override or a list's own method may replace
// the spline's lists mid-call.
#pragma once
#include "kalvor/data_structures/splines/cubic_spline/state.hpp"
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"

#include <array>

namespace kalvor::cubic_spline {

inline PyObject* copyCubic(CubicSplineObject* self, bool skipDispatch);
inline PyObject* pyCopy(PyObject* self, PyObject*) { return copyCubic(asCubic(self), true); }

// A plain CubicSpline, also of a subclass instance, made by calling the class.
inline PyObject* copyCubic(CubicSplineObject* self, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverride(self->object(), names.copy.get(), kv::method<pyCopy>()))
            return kv::checkedOverrideResult(*result, &cubicSplineType, true);
    HeldLists held(self);
    std::array<kv::Ref, 3> copies;
    const kv::Ref* sources[] = {&held.points, &held.leftHandles, &held.rightHandles};
    for (std::size_t i = 0; i < copies.size(); ++i) {
        Vector3DList* list = HeldLists::list(*sources[i]);
        copies[i] = kv::Ref::steal(list->table()->copy(list, false));
        if (!copies[i]) return nullptr;
    }
    return PyObject_CallFunctionObjArgs(kv::asObject(&cubicSplineType), copies[0].get(), copies[1].get(),
                                        copies[2].get(), self->base.cyclic ? Py_True : Py_False, nullptr);
}

inline PyObject* copy(SplineObject* self, bool skipDispatch) {
    return copyCubic(asCubic(self), skipDispatch);
}

inline bool isEvaluable(SplineObject* self, bool skipDispatch);
inline PyObject* pyIsEvaluable(PyObject* self, PyObject*) {
    return PyBool_FromLong(isEvaluable(reinterpret_cast<SplineObject*>(self), true));
}

// Lists of different lengths count as not evaluable: the evaluations would read past a handle list.
inline bool isEvaluable(SplineObject* self, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result =
                kv::runOverride(self->object(), names.isEvaluable.get(), kv::method<pyIsEvaluable>()))
            return spline_core::truthOrReport(*result, kv::qualified<kModule, "CubicSpline", "isEvaluable">);
    return hasSegments(asCubic(self));
}

inline PyObject* transform(SplineObject* self, PyObject* matrix, bool skipDispatch);
inline PyObject* pyTransform(PyObject* self, PyObject* matrix) {
    return transform(reinterpret_cast<SplineObject*>(self), matrix, true);
}

// Each list's own Python transform, in order; a failure leaves the lists before it transformed.
inline PyObject* transform(SplineObject* self, PyObject* matrix, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result =
                kv::runOverride(self->object(), names.transform.get(), kv::method<pyTransform>(), matrix))
            return *result;
    HeldLists held(asCubic(self));
    for (const kv::Ref* list : {&held.points, &held.leftHandles, &held.rightHandles}) {
        kv::Ref done = kv::Ref::steal(PyObject_CallMethodOneArg(list->get(), names.transform.get(), matrix));
        if (!done) return nullptr;
    }
    markChanged(asCubic(self));
    return kv::newNone();
}

// The three values are converted before anything is appended, so a value no list takes changes
// nothing. An append that fails even so (an override, memory) takes back the appends before it.
inline PyObject* appendPointBody(CubicSplineObject* self, PyObject* const* values) {
    HeldLists held(self);
    Vector3DList* lists[] = {HeldLists::list(held.points), HeldLists::list(held.leftHandles),
                             HeldLists::list(held.rightHandles)};
    for (std::size_t i = 0; i < 3; ++i) {
        Vector3 converted;
        kv::Ref done = kv::Ref::steal(lists[i]->table()->tryConversion(lists[i], values[i], &converted));
        if (!done) return nullptr;
    }
    Py_ssize_t before[3];
    for (std::size_t i = 0; i < 3; ++i) {
        before[i] = lists[i]->length;
        kv::Ref done = kv::Ref::steal(lists[i]->table()->append(lists[i], values[i], false));
        if (done) continue;
        kv::PreservedError keep;
        for (std::size_t j = 0; j < i; ++j) {
            if (lists[j]->length <= before[j]) continue;
            kv::Ref removed =
                kv::Ref::steal(lists[j]->table()->removeValueAtIndex(lists[j], lists[j]->length - 1));
            if (!removed) PyErr_Clear();
        }
        return nullptr;
    }
    markChanged(self);
    return kv::newNone();
}

inline PyObject* appendPoint(CubicSplineObject* self, PyObject* point, PyObject* leftHandle,
                             PyObject* rightHandle, bool skipDispatch);

inline constexpr kv::Signature<3> appendPointSignature{
    "appendPoint", {"point", "leftHandle", "rightHandle"}, 3};
inline PyObject* pyAppendPoint(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    if (!appendPointSignature.bind(args, nargs, kwnames, given)) return nullptr;
    return appendPointBody(asCubic(self), given.data());
}

inline PyObject* appendPoint(CubicSplineObject* self, PyObject* point, PyObject* leftHandle,
                             PyObject* rightHandle, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.appendPoint.get(),
                                              kv::method<pyAppendPoint>(), point, leftHandle, rightHandle))
            return *result;
    PyObject* values[] = {point, leftHandle, rightHandle};
    return appendPointBody(self, values);
}

}  // namespace kalvor::cubic_spline
