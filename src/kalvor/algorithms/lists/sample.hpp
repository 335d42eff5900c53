// kalvor.algorithms.lists.sample: a seeded random choice of distinct elements of a list, in random
// order, for Python lists, typed lists and polygon lists. It publishes Python functions only.
#pragma once
#include "kit/python.hpp"

namespace kalvor::sample {

inline constexpr char kModule[] = "kalvor.algorithms.lists.sample";

}  // namespace kalvor::sample
