// Native contract of kalvor.algorithms.mesh_generation.loft: the layouts of the two loft classes
// and their method tables.
//
// Mesh grid layout of every generated mesh: xDivisions rows of yDivisions vertices in one
// Vector3DList, vertex (x, y) at index x·yDivisions + y. joinHorizontal joins the last row to row 0,
// joinVertical the last vertex of every row to its first; a joined seam is never stored twice.
//
// The native operations write into caller storage and check nothing: a line holds splineSamples
// points, `target` of writeSubdivisionLines room for subdivisions lines, a cross-section buffer one
// point per input spline and a smooth loft's output surfaceSamples points.
#pragma once
#include "kalvor/data_structures/splines/cubic_spline.hpp"

namespace kalvor::loft {

inline constexpr char kModule[] = "kalvor.algorithms.mesh_generation.loft";

using cubic_spline::CubicSplineObject;
using spline_core::SplineObject;

struct LinearLoftObject;
struct SmoothLoftObject;

struct LinearLoftTable {
    // The spline sampled over its whole range by distributionType; None or the error marker.
    PyObject* (*writeSplineLine)(LinearLoftObject* self, SplineObject* spline, Vector3* target);
    void (*writeMixedLine)(LinearLoftObject* self, Vector3* target, Vector3* sourceA, Vector3* sourceB,
                           float factor);
    // The subdivisions lines between two lines, one after another from `target`.
    PyObject* (*writeSubdivisionLines)(LinearLoftObject* self, Vector3* target, Vector3* sourceA,
                                       Vector3* sourceB);

    static constexpr const char* kSlotNames[] = {"writeSplineLine", "writeMixedLine",
                                                 "writeSubdivisionLines"};
};

// `splines` is an exact list or None, each str field an exact str or None; never null.
struct LinearLoftObject {
    PyObject_HEAD
    const LinearLoftTable* table;
    PyObject* splines;
    int splineSamples;
    int subdivisions;
    float start;
    float end;
    bool cyclic;
    PyObject* distributionType;
    int uniformResolution;
};

struct SmoothLoftTable {
    // One point per input spline for row `index` into _surfaceSplinePoints; None or the error marker.
    PyObject* (*createSurfaceSpline)(SmoothLoftObject* self, float index, Vector3* _surfaceSplinePoints);
    // surfaceSamples points of the cross-section curve into `output`; None or the error marker.
    PyObject* (*sampleSurfaceSpline)(SmoothLoftObject* self, CubicSplineObject* spline, Vector3* output);

    static constexpr const char* kSlotNames[] = {"createSurfaceSpline", "sampleSurfaceSpline"};
};

// Held fields as in LinearLoftObject.
struct SmoothLoftObject {
    PyObject_HEAD
    const SmoothLoftTable* table;
    PyObject* splines;
    int splineSamples;
    int surfaceSamples;
    float start;
    float end;
    float smoothness;
    bool cyclic;
    PyObject* splineDistributionType;
    PyObject* surfaceDistributionType;
    int uniformResolution;
};

}  // namespace kalvor::loft
