// What core_lists binds from its outside siblings at start-up; afterwards calls go straight through.
#pragma once
#include "kalvor/data_structures/lists/utils.hpp"
#include "kalvor/math/conversion.hpp"

namespace kalvor::core_lists {

// Each pointer is null until its bind function below has stored it. Code that calls through one
// relies on the start-up having run both bindConversion and bindListUtils successfully.
struct Bound {
    conversion::Setter<Matrix4>* setMatrix4 = nullptr;
    conversion::Maker<Matrix4>* toPyMatrix4 = nullptr;
    conversion::Setter<Vector3>* setVector3 = nullptr;
    conversion::Maker<Vector3>* toPyVector3 = nullptr;
    conversion::Setter<Euler3>* setEuler3 = nullptr;
    conversion::Maker<Euler3>* toPyEuler3 = nullptr;
    conversion::Setter<Quaternion>* setQuaternion = nullptr;
    conversion::Maker<Quaternion>* toPyQuaternion = nullptr;

    utils::PredictSliceLength* predictSliceLength = nullptr;
    utils::RemoveValuesInSlice* removeValuesInSlice = nullptr;
    utils::GetValuesInSlice* getValuesInSlice = nullptr;
};

// `inline` gives the whole program a single instance. A `static` variable here would leave each
// group's .cpp file with its own copy, null in all but the file that did the binding.
inline Bound bound;

// In the order the start-up binds them.
inline bool bindConversion() {
    // The chain ends at the first function that cannot be bound: if setVector3 fails, the two
    // matrix pointers are set and the rest stay null. A false result therefore means a partly
    // filled `bound`.
    kv::Sibling module(conversion::kModule);
    return module.function("setMatrix4", bound.setMatrix4) &&
           module.function("toPyMatrix4", bound.toPyMatrix4) &&
           module.function("setVector3", bound.setVector3) &&
           module.function("toPyVector3", bound.toPyVector3) &&
           module.function("setEuler3", bound.setEuler3) &&
           module.function("toPyEuler3", bound.toPyEuler3) &&
           module.function("setQuaternion", bound.setQuaternion) &&
           module.function("toPyQuaternion", bound.toPyQuaternion);
}

inline bool bindListUtils() {
    kv::Sibling module(utils::kModule);
    return module.function("predictSliceLength", bound.predictSliceLength) &&
           module.function("removeValuesInSlice", bound.removeValuesInSlice) &&
           module.function("getValuesInSlice", bound.getValuesInSlice);
}

}  // namespace kalvor::core_lists
