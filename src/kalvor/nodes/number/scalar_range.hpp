// Native contract of kalvor.nodes.number.scalar_range: the scalar range node. Other modules bind
// nothing of it; the header holds the module's name.
#pragma once

namespace kalvor::scalar_range {

inline constexpr char kModule[] = "kalvor.nodes.number.scalar_range";

}  // namespace kalvor::scalar_range
