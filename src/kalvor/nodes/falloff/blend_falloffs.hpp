// Native contract of kalvor.nodes.falloff.blend_falloffs: compound falloffs combining the strengths
// of two children (sum with a factor, product, minimum, maximum).
#pragma once
#include "kalvor/data_structures/falloffs/falloff_core.hpp"

namespace kalvor::blend_falloffs {

inline constexpr char kModule[] = "kalvor.nodes.falloff.blend_falloffs";

struct BlendFalloffsObject {
    falloff_core::CompoundFalloffObject base;
    PyObject* a;    // the first child, a Falloff
    PyObject* b;    // the second child, a Falloff
    double factor;  // read by AddFalloffs only
};

}  // namespace kalvor::blend_falloffs
