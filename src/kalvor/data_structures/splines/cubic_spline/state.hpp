// What cubic_spline keeps for the life of the process: the class and its table, what it binds from
// its siblings, the interned names and the module itself (the projection reads its Polynomial).
#pragma once
#include "kalvor/data_structures/splines/cubic_spline.hpp"
#include "kalvor/math/conversion.hpp"
#include "kalvor/math/vector.hpp"
#include "kalvor/utils/lists.hpp"
#include "kit/kit.hpp"

namespace kalvor::cubic_spline {

inline PyTypeObject cubicSplineType =
    kv::makeType(kv::qualified<kModule, "CubicSpline">, sizeof(CubicSplineObject),
                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
inline CubicSplineTable cubicSplineTable{};

struct Bound {
    PyTypeObject* splineType = nullptr;
    const SplineTable* splineTable = nullptr;
    core_lists::ListClass<Vector3> vectorLists;
    lists::FindListSegmentLowLevel* findListSegment_LowLevel = nullptr;
    vector::DoubleVectorFunction* subVec3 = nullptr;
    vector::LengthFunction* lengthVec3 = nullptr;
    vector::InPlaceFunction* normalizeVec3_InPlace = nullptr;
    conversion::Maker<Vector3>* toPyVector3 = nullptr;
    PyObject* module = nullptr;  // kept for the life of the process
};
inline Bound bound;

struct Names {
    kv::Constant appendPoint{kv::intern<"appendPoint">};
    kv::Constant calculateSmoothHandles{kv::intern<"calculateSmoothHandles">};
    kv::Constant copy{kv::intern<"copy">};
    kv::Constant transform{kv::intern<"transform">};
    kv::Constant isEvaluable{kv::intern<"isEvaluable">};
    kv::Constant getTrimmedCopy_LowLevel{kv::intern<"getTrimmedCopy_LowLevel">};
    kv::Constant bezier{kv::intern<"BEZIER">};
    kv::Constant polynomial{kv::intern<"Polynomial">};
    kv::Constant roots{kv::intern<"roots">};
    kv::Constant real{kv::intern<"real">};
    kv::Constant dot{kv::intern<"dot">};
    kv::Constant lengthSquared{kv::intern<"length_squared">};

    bool make() {
        return kv::makeConstants({&appendPoint, &calculateSmoothHandles, &copy, &transform, &isEvaluable,
                                  &getTrimmedCopy_LowLevel, &bezier, &polynomial, &roots, &real, &dot,
                                  &lengthSquared});
    }
};
inline Names names;

inline CubicSplineObject* asCubic(PyObject* object) { return reinterpret_cast<CubicSplineObject*>(object); }
inline CubicSplineObject* asCubic(SplineObject* spline) {
    return reinterpret_cast<CubicSplineObject*>(spline);
}

inline void markChanged(CubicSplineObject* self) { self->base.table->markChanged(&self->base, false); }

inline Vector3DList* newVectorList() {
    return reinterpret_cast<Vector3DList*>(PyObject_CallNoArgs(kv::asObject(bound.vectorLists.type)));
}

// The three lists in their order, held for the length of a call that may run Python code.
struct HeldLists {
    kv::Ref points, leftHandles, rightHandles;

    explicit HeldLists(CubicSplineObject* self)
        : points(kv::Ref::borrow(self->points->object())),
          leftHandles(kv::Ref::borrow(self->leftHandles->object())),
          rightHandles(kv::Ref::borrow(self->rightHandles->object())) {}

    static Vector3DList* list(const kv::Ref& held) { return reinterpret_cast<Vector3DList*>(held.get()); }
};

// Every native body that reads the buffers asks this first: a shared list may have been resized.
inline bool hasSegments(const CubicSplineObject* self) {
    Py_ssize_t n = self->points->length;
    return n > 1 && self->leftHandles->length == n && self->rightHandles->length == n;
}

}  // namespace kalvor::cubic_spline
