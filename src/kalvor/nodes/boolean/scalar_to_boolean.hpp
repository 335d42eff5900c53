// Native contract of kalvor.nodes.boolean.scalar_to_boolean: the scalar to boolean node. Other
// modules bind nothing of it; the header holds the module's name.
#pragma once

namespace kalvor::scalar_to_boolean {

inline constexpr char kModule[] = "kalvor.nodes.boolean.scalar_to_boolean";

}  // namespace kalvor::scalar_to_boolean
