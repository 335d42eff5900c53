// What linear_spline keeps for the life of the process: the class and its table, what it binds from
// its siblings and the interned names.
#pragma once
#include "kalvor/data_structures/splines/linear_spline.hpp"
#include "kalvor/math/geometry.hpp"
#include "kalvor/math/list_math.hpp"
#include "kalvor/math/vector.hpp"
#include "kalvor/utils/lists.hpp"
#include "kit/kit.hpp"

namespace kalvor::linear_spline {

using core_lists::FloatList;
using core_lists::Vector3DList;

// Holds the process-wide state that the linear spline operations share, together with the small
// casts and helpers they use to reach it. The operations call through the pointers in bound and
// pass the constants in names without testing them, so both have to be filled before the first
// spline operation runs. The type allows Python subclasses, which is why operations look for
// overrides, and it takes part in garbage collection, so CPython needs its traverse slot set
// before the type is made ready.
inline PyTypeObject linearSplineType =
    kv::makeType(kv::qualified<kModule, "LinearSpline">, sizeof(LinearSplineObject),
                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
inline LinearSplineTable linearSplineTable{};

struct Bound {
    PyTypeObject* splineType = nullptr;
    const SplineTable* splineTable = nullptr;
    core_lists::ListClass<float> floatLists;
    core_lists::ListClass<Vector3> vectorLists;
    lists::FindListSegmentLowLevel* findListSegment_LowLevel = nullptr;
    list_math::DistanceSumOfVector3DList* distanceSumOfVector3DList = nullptr;
    vector::DoubleVectorFunction* subVec3 = nullptr;
    vector::MixFunction* mixVec3 = nullptr;
    vector::DistanceFunction* distanceVec3 = nullptr;
    vector::DistanceFunction* distanceSquaredVec3 = nullptr;
    geometry::FindNearestLineParameter* findNearestLineParameter = nullptr;
};
inline Bound bound;

struct Names {
    kv::Constant copy{kv::intern<"copy">};
    kv::Constant isEvaluable{kv::intern<"isEvaluable">};
    kv::Constant transform{kv::intern<"transform">};
    kv::Constant getLength{kv::intern<"getLength">};
    kv::Constant getUniformParameters{kv::intern<"getUniformParameters">};
    kv::Constant poly{kv::intern<"POLY">};

    // A constant added above must also be entered in this list, or it is never made.
    bool make() {
        return kv::makeConstants({&copy, &isEvaluable, &transform, &getLength, &getUniformParameters, &poly});
    }
};
inline Names names;

inline LinearSplineObject* asLinear(PyObject* object) {
    return reinterpret_cast<LinearSplineObject*>(object);
}
// Valid only because the SplineObject part stands at the start of LinearSplineObject; the kind is
// not checked.
inline LinearSplineObject* asLinear(SplineObject* spline) {
    return reinterpret_cast<LinearSplineObject*>(spline);
}

// Goes through the object's own table with dispatch on, so a Python override of markChanged may
// run here.
inline void markChanged(LinearSplineObject* self) { self->base.table->markChanged(&self->base, false); }

// Returns a new reference that the caller owns, or null with an exception set.
inline Vector3DList* newPointList() {
    return reinterpret_cast<Vector3DList*>(PyObject_CallNoArgs(kv::asObject(bound.vectorLists.type)));
}

}  // namespace kalvor::linear_spline
