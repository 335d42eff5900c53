// Native contract of kalvor.algorithms.interpolations.implementations: the layouts and tables of the
// curve library. Every class derives from InterpolationCore; family cores own the fields and the
// constructor, their In, Out and InOut classes add no fields and override only evaluate.
#pragma once
#include "kalvor/data_structures/interpolation_core.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"

#include <cstdint>

namespace kalvor::implementations {

inline constexpr char kModule[] = "kalvor.algorithms.interpolations.implementations";

using interpolation_core::InterpolationCoreObject;
using interpolation_core::InterpolationCoreTable;
using core_lists::DoubleList;

// Linear, and the circular and sine families (cores and variants).
struct PlainCurveObject {
    InterpolationCoreObject core;
};

struct PowerInObject {
    InterpolationCoreObject core;
    std::int32_t exponent;
};

struct PowerOutObject {
    InterpolationCoreObject core;
    std::int32_t exponent;
    std::int32_t factor;  // +1 for an odd exponent, -1 for an even one
};

struct PowerInOutObject {
    InterpolationCoreObject core;
    std::int32_t exponent;
    double factor;  // +0.5 or -0.5
};

struct ExponentialObject {
    InterpolationCoreObject core;
    std::int32_t exponent;
    double base, minValue, scale;
};

struct BackObject {
    InterpolationCoreObject core;
    double scale;
};

struct ElasticObject {
    InterpolationCoreObject core;
    std::int32_t factor;
    double bounceFactor, base, exponent;
};

struct BounceObject {
    InterpolationCoreObject core;
    DoubleList* widths;  // one entry per arc; never changed after construction
    DoubleList* heights;
};

struct BounceTable : InterpolationCoreTable {
    double (*bounceOut)(BounceObject* self, double x);

    static constexpr const char* kSlotNames[] = {"evaluate", "bounceOut"};
};

struct MixedObject {
    InterpolationCoreObject core;
    double factor;
    InterpolationCoreObject* a;
    InterpolationCoreObject* b;
};

struct PyInterpolationObject {
    InterpolationCoreObject core;
    PyObject* function;
};

struct CachedInterpolationObject {
    InterpolationCoreObject core;
    InterpolationCoreObject* original;
    DoubleList* cache;  // live: the scripting side may change it between evaluations
    std::int32_t resolution;
};

struct CachedInterpolationTable : InterpolationCoreTable {
    // Samples `original` afresh into a new cache; None or the error marker.
    PyObject* (*updateCache)(CachedInterpolationObject* self);

    static constexpr const char* kSlotNames[] = {"evaluate", "updateCache"};
};

struct FCurveMappingObject {
    InterpolationCoreObject core;
    PyObject* fCurve;
    double xMove, xFactor, yMove, yFactor;
};

}  // namespace kalvor::implementations
