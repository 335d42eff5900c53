// What spline_core keeps for the life of the process: the class and its table, what it binds from
// its siblings, and the interned operation names of the override look-up.
#pragma once
#include "kalvor/data_structures/splines/spline_core.hpp"
#include "kalvor/math/conversion.hpp"
#include "kalvor/math/geometry.hpp"
#include "kalvor/math/list_math.hpp"
#include "kalvor/math/vector.hpp"
#include "kalvor/utils/lists.hpp"
#include "kit/kit.hpp"

namespace kalvor::spline_core {

// Holds the shared state that the rest of spline_core reads: the Python class, the base function
// table, the functions and list classes bound from sibling modules, and the interned override
// names. All are inline variables, so every source file that includes them sees the same single
// instance. They start out unfilled and have to be set up before splines are used, because the
// operations call through them without testing for null. The class takes part in garbage
// collection and can be subclassed from Python, which is why the operations look for overrides at
// all.
inline PyTypeObject splineType =
    kv::makeType(kv::qualified<kModule, "Spline">, sizeof(SplineObject),
                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
// construct stores this table's address, not a copy, so an entry changed later is seen by every
// object still pointing here.
inline SplineTable splineTable{};

// An unchecked cast: the caller must already know that the object is a spline, as the methods do
// from their self argument.
inline SplineObject* asSpline(PyObject* object) { return reinterpret_cast<SplineObject*>(object); }

// The function pointers are null until binding has filled them, and a call through one before that
// would crash.
struct Bound {
    core_lists::ListClass<float> floatLists;
    core_lists::ListClass<Vector3> vectorLists;
    lists::FindListSegmentLowLevel* findListSegment_LowLevel = nullptr;
    list_math::DistanceSumOfVector3DList* distanceSumOfVector3DList = nullptr;
    conversion::ByValue<Vector3>* toVector3 = nullptr;
    conversion::Maker<Vector3>* toPyVector3 = nullptr;
    vector::DistanceFunction* distanceSquaredVec3 = nullptr;
    geometry::FindNearestLineParameter* findNearestLineParameter = nullptr;
};
inline Bound bound;

// One per overridable operation, and the names updateUniformParameters reaches by attribute.
struct Names {
    kv::Constant copy{kv::intern<"copy">};
    kv::Constant markChanged{kv::intern<"markChanged">};
    kv::Constant isEvaluable{kv::intern<"isEvaluable">};
    kv::Constant transform{kv::intern<"transform">};
    kv::Constant getLength{kv::intern<"getLength">};
    kv::Constant getPartialLength{kv::intern<"getPartialLength">};
    kv::Constant project{kv::intern<"project">};
    kv::Constant projectExtended{kv::intern<"projectExtended">};
    kv::Constant getTrimmedCopy{kv::intern<"getTrimmedCopy">};
    kv::Constant toUniformParameter{kv::intern<"toUniformParameter">};
    kv::Constant ensureUniformConverter{kv::intern<"ensureUniformConverter">};
    kv::Constant getSamples{kv::intern<"getSamples">};
    kv::Constant getTangentSamples{kv::intern<"getTangentSamples">};
    kv::Constant getUniformSamples{kv::intern<"getUniformSamples">};
    kv::Constant getUniformTangentSamples{kv::intern<"getUniformTangentSamples">};
    kv::Constant evaluate{kv::intern<"evaluate">};
    kv::Constant evaluateTangent{kv::intern<"evaluateTangent">};
    kv::Constant evaluateUniform{kv::intern<"evaluateUniform">};
    kv::Constant evaluateUniformTangent{kv::intern<"evaluateUniformTangent">};
    kv::Constant linearSpline{kv::intern<"LinearSpline">};
    kv::Constant getUniformParameters{kv::intern<"getUniformParameters">};
    kv::Constant poly{kv::intern<"POLY">};

    // Only constants listed here are created, so a new key must be added both as a member and to
    // this list. This has to succeed before the first override look-up, which reads the keys
    // through get().
    bool make() {
        return kv::makeConstants({&copy, &markChanged, &isEvaluable, &transform, &getLength,
                                  &getPartialLength, &project, &projectExtended, &getTrimmedCopy,
                                  &toUniformParameter, &ensureUniformConverter, &getSamples,
                                  &getTangentSamples, &getUniformSamples, &getUniformTangentSamples,
                                  &evaluate, &evaluateTangent, &evaluateUniform,
                                  &evaluateUniformTangent, &linearSpline, &getUniformParameters, &poly});
    }
};
inline Names names;

}  // namespace kalvor::spline_core
