// Mapping a parameter in [0, 1] onto a sequence of points: the segment's two indices and the factor
// inside it, in single precision.
#pragma once
#include "kit/python.hpp"

namespace kalvor::lists {

inline constexpr char kModule[] = "kalvor.utils.lists";


using FindListSegmentLowLevel = void(long amount, int cyclic, float parameter, long* index,
                                     float* factor);
using FindListSegment = PyObject*(long amount, int cyclic, float parameter);

}  // namespace kalvor::lists
