// Native contract of kalvor.nodes.object.object_transform_output: the object transform output node,
// which writes one matrix or a matrix list into one of four matrix attributes of host objects and
// gives bake lines that key their location, rotation and scale. Other modules bind nothing of it;
// the header holds the module's name.
#pragma once

namespace kalvor::object_transform_output {

inline constexpr char kModule[] = "kalvor.nodes.object.object_transform_output";

}  // namespace kalvor::object_transform_output
