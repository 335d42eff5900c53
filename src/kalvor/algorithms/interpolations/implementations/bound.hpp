// What the curve library binds from its siblings at start-up, and the constants it makes.
#pragma once
#include "kalvor/algorithms/interpolations/implementations.hpp"
#include "kalvor/utils/lists.hpp"
#include "kit/kit.hpp"

namespace kalvor::implementations {
namespace {

interpolation_core::CurveClass curves;
core_lists::ListClass<double> doubleList;
lists::FindListSegmentLowLevel* findListSegment_LowLevel = nullptr;

// The module's own namespace, where FCurveMapping looks up FCurve at every construction.
PyObject* moduleDict = nullptr;

kv::Constant emptyTuple{kv::emptyTuple};
kv::Constant evaluateName{kv::intern<"evaluate">};
kv::Constant fCurveName{kv::intern<"FCurve">};

bool bindSiblings() {
    kv::Sibling interpolationCore(interpolation_core::kModule);
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling listUtils(lists::kModule);
    return curves.bind(interpolationCore) && doubleList.bind(coreLists, "DoubleList") &&
           listUtils.function("findListSegment_LowLevel", findListSegment_LowLevel) &&
           kv::makeConstants({&emptyTuple, &evaluateName, &fCurveName});
}

}  // namespace
}  // namespace kalvor::implementations
