// Native contract of kalvor.nodes.number.range_remap: the range remap node. Other modules bind
// nothing of it; the header holds the module's name.
#pragma once

namespace kalvor::range_remap {

inline constexpr char kModule[] = "kalvor.nodes.number.range_remap";

}  // namespace kalvor::range_remap
