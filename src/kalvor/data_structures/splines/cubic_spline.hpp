// Native contract of kalvor.data_structures.splines.cubic_spline: the spline of cubic Bezier
// segments over three shared Vector3DLists of one length (points, left and right handles), and the
// module's segment helpers.
#pragma once
#include "kalvor/data_structures/splines/spline_core.hpp"

namespace kalvor::cubic_spline {

inline constexpr char kModule[] = "kalvor.data_structures.splines.cubic_spline";

using core_lists::Vector3DList;
using spline_core::SplineObject;
using spline_core::SplineTable;

struct CubicSplineObject;

// Spline's 33 slots, then CubicSpline's own, then the narrowed forms of copy and
// getTrimmedCopy_LowLevel for callers that hold a CubicSpline.
struct CubicSplineTable : SplineTable {
    PyObject* (*appendPoint)(CubicSplineObject* self, PyObject* point, PyObject* leftHandle,
                             PyObject* rightHandle, bool skipDispatch);
    // The local parameter and the segment's four control points (P0, P1, P2, P3), pointing into
    // the lists' buffers until a list changes. Without a segment (fewer than two points, or lists
    // of different lengths) t is 0 and all four point to one zero vector.
    void (*getSegmentData)(CubicSplineObject* self, float parameter, float* t, Vector3** points);
    PyObject* (*calculateSmoothHandles)(CubicSplineObject* self, float strength, bool skipDispatch);
    int (*getSegmentAmount)(CubicSplineObject* self);
    // A CubicSpline, or None from a Python override.
    PyObject* (*copyCubic)(CubicSplineObject* self, bool skipDispatch);
    PyObject* (*getTrimmedCopyCubic_LowLevel)(CubicSplineObject* self, float start, float end);

    static constexpr auto kSlotNames = spline_core::kindSlotNames(
        {"appendPoint", "getSegmentData", "calculateSmoothHandles", "getSegmentAmount", "copyCubic",
         "getTrimmedCopyCubic_LowLevel"});
};

struct CubicSplineObject {
    SplineObject base;
    // Shared with whoever built the spline, never null; buffers are read afresh at each use.
    Vector3DList* points;
    Vector3DList* leftHandles;
    Vector3DList* rightHandles;

    const CubicSplineTable* table() const { return static_cast<const CubicSplineTable*>(base.table); }
    PyObject* object() { return reinterpret_cast<PyObject*>(this); }
};

// The strength native callers get when they give none: every handle on its point.
inline constexpr float kDefaultStrength = 0.0f;

inline PyObject* calculateSmoothHandles(CubicSplineObject* spline, float strength = kDefaultStrength) {
    return spline->table()->calculateSmoothHandles(spline, strength, false);
}

// Published functions. Every result is formed before it is stored, so outputs may alias inputs.
//
// calculateSmoothControlPoints(point, previous, next, strength, leftHandle, rightHandle)
using CalculateSmoothControlPoints = void(Vector3* point, Vector3* left, Vector3* right, float strength,
                                          Vector3* leftHandle, Vector3* rightHandle);
// calcRightTrimmedSegment keeps [0, t] of (P1, P2, P3, P4), calcLeftTrimmedSegment keeps [t, 1].
using TrimSegment = void(float t, Vector3* p1, Vector3* p2, Vector3* p3, Vector3* p4, Vector3* out1,
                         Vector3* out2, Vector3* out3, Vector3* out4);

}  // namespace kalvor::cubic_spline
