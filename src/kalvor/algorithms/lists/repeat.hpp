// kalvor.algorithms.lists.repeat: a list of a requested length from a list's elements taken
// cyclically, for Python lists (with or without element copies), typed lists and polygon lists.
// It publishes Python functions only.
#pragma once
#include "kit/python.hpp"

namespace kalvor::repeat {

inline constexpr char kModule[] = "kalvor.algorithms.lists.repeat";

}  // namespace kalvor::repeat
