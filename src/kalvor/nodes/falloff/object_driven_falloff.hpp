// Native contract of kalvor.nodes.falloff.object_driven_falloff: a node whose falloff a host object
// places and sizes, radial around it or axial along one of its axes, eased by a curve. The module
// defines no native type; it builds the falloffs of its siblings through the interpreter.
#pragma once

namespace kalvor::object_driven_falloff {

inline constexpr char kModule[] = "kalvor.nodes.falloff.object_driven_falloff";

}  // namespace kalvor::object_driven_falloff
