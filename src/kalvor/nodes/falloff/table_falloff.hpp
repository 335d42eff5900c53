// Native contract of kalvor.nodes.falloff.table_falloff: a leaf falloff giving index i the i-th
// number of a DoubleList, and a fallback strength beyond the length the list had when it was built.
#pragma once
#include "kalvor/data_structures/falloffs/falloff_core.hpp"

#include <cstdint>

namespace kalvor::table_falloff {

inline constexpr char kModule[] = "kalvor.nodes.falloff.table_falloff";

struct TableFalloffObject {
    falloff_core::BaseFalloffObject base;
    PyObject* strengths;  // a DoubleList, shared with the caller
    std::int64_t length;  // the list's length at construction
    double fallback;
};

}  // namespace kalvor::table_falloff
