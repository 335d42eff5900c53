// Native contract of kalvor.data_structures.splines.linear_spline: the polyline spline through the
// points of one shared Vector3DList.
#pragma once
#include "kalvor/data_structures/splines/spline_core.hpp"

namespace kalvor::linear_spline {

inline constexpr char kModule[] = "kalvor.data_structures.splines.linear_spline";

using spline_core::SplineObject;
using spline_core::SplineTable;

struct LinearSplineObject;

// Spline's 33 slots, then LinearSpline's own, then the narrowed forms of copy and
// getTrimmedCopy_LowLevel for callers that hold a LinearSpline.
struct LinearSplineTable : SplineTable {
    core_lists::FloatList* (*getUniformParameters)(LinearSplineObject* self, long amount,
                                                   bool skipDispatch);
    int (*getSegmentAmount)(LinearSplineObject* self);
    // A LinearSpline, or None from a Python override of copy.
    PyObject* (*copyLinear)(LinearSplineObject* self, bool skipDispatch);
    LinearSplineObject* (*getTrimmedCopyLinear_LowLevel)(LinearSplineObject* self, float start,
                                                         float end);

    static constexpr auto kSlotNames = spline_core::kindSlotNames(
        {"getUniformParameters", "getSegmentAmount", "copyLinear", "getTrimmedCopyLinear_LowLevel"});
};

struct LinearSplineObject {
    SplineObject base;
    // Shared with whoever built the spline, never null; its buffer is read afresh at each use.
    core_lists::Vector3DList* points;

    const LinearSplineTable* table() const { return static_cast<const LinearSplineTable*>(base.table); }
    PyObject* object() { return reinterpret_cast<PyObject*>(this); }
};

}  // namespace kalvor::linear_spline
