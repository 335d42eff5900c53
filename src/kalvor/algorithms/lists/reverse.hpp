// kalvor.algorithms.lists.reverse: a new list with the elements of a list in reverse order, for
// Python lists, typed lists and polygon lists. It publishes Python functions only.
#pragma once
#include "kit/python.hpp"

namespace kalvor::reverse {

inline constexpr char kModule[] = "kalvor.algorithms.lists.reverse";

}  // namespace kalvor::reverse
