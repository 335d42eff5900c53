// What loft keeps for the life of the process: what it binds from its siblings, the grid module
// and the interned names it reaches by attribute.
#pragma once
#include "kalvor/algorithms/mesh_generation/loft.hpp"
#include "kalvor/math/list_math.hpp"
#include "kalvor/utils/lists.hpp"
#include "kit/kit.hpp"

namespace kalvor::loft {

using core_lists::Vector3DList;
using cubic_spline::CubicSplineTable;
using spline_core::SplineEvaluationFunction;
using spline_core::SplineTable;

struct Bound {
    core_lists::ListClass<Vector3> vectorLists;
    PyTypeObject* splineType = nullptr;
    const SplineTable* splineTable = nullptr;
    PyTypeObject* cubicSplineType = nullptr;
    const CubicSplineTable* cubicSplineTable = nullptr;
    lists::FindListSegment* findListSegment = nullptr;
    lists::FindListSegmentLowLevel* findListSegment_LowLevel = nullptr;
    list_math::MixVec3Arrays* mixVec3Arrays = nullptr;
    PyObject* grid = nullptr;  // the sibling module, kept for the life of the process
};
inline Bound bound;

struct Names {
    kv::Constant isEvaluable{kv::intern<"isEvaluable">};
    kv::Constant cyclic{kv::intern<"cyclic">};
    kv::Constant getGridParameters{kv::intern<"getGridParameters">};
    kv::Constant quadEdges{kv::intern<"quadEdges">};
    kv::Constant quadPolygons{kv::intern<"quadPolygons">};
    kv::Constant xDivisions{kv::intern<"xDivisions">};
    kv::Constant yDivisions{kv::intern<"yDivisions">};
    kv::Constant joinHorizontal{kv::intern<"joinHorizontal">};
    kv::Constant joinVertical{kv::intern<"joinVertical">};
    kv::Constant points{kv::intern<"points">};
    kv::Constant leftHandles{kv::intern<"leftHandles">};
    kv::Constant rightHandles{kv::intern<"rightHandles">};
    kv::Constant noArguments{kv::emptyTuple};

    bool make() {
        return kv::makeConstants({&isEvaluable, &cyclic, &getGridParameters, &quadEdges, &quadPolygons,
                                  &xDivisions, &yDivisions, &joinHorizontal, &joinVertical,
                                  &points, &leftHandles, &rightHandles, &noArguments});
    }
};
inline Names names;

}  // namespace kalvor::loft
