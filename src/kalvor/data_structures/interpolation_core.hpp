// Native contract of kalvor.data_structures.interpolation_core: the base of every interpolation
// curve. Consumers hold curves typed as InterpolationCore and call evaluate through the table of the
// object they hold, so the most derived curve runs; evaluate never raises and never clamps.
#pragma once
#include "kit/table.hpp"

#include <cstdint>

namespace kalvor::interpolation_core {

inline constexpr char kModule[] = "kalvor.data_structures.interpolation_core";

struct InterpolationCoreObject;

// Subclasses in other modules append their own slots behind this one.
struct InterpolationCoreTable {
    double (*evaluate)(InterpolationCoreObject* self, double x);

    static constexpr const char* kSlotNames[] = {"evaluate"};
};

struct InterpolationCoreObject {
    PyObject_HEAD
    const InterpolationCoreTable* table;
    // 1 when the values stay within [0, 1] for parameters in [0, 1]; written only by construction.
    std::int32_t clamped;

    double evaluate(double x) { return table->evaluate(this, x); }
};

// The bound class, for modules that take curves as arguments.
struct CurveClass {
    PyTypeObject* type = nullptr;
    const InterpolationCoreTable* table = nullptr;

    bool bind(const kv::Sibling& interpolationCore) {
        return kv::bindType<InterpolationCoreObject>(interpolationCore, "InterpolationCore", type, table);
    }
    // The real type decides, not a __class__ the object claims: evaluate reads its layout.
    bool check(PyObject* value) const { return PyObject_TypeCheck(value, type); }
};

}  // namespace kalvor::interpolation_core
