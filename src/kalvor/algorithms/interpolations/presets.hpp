// kalvor.algorithms.interpolations.presets: named presets turned into curves of the curve library.
// It has no native interface; the scripting side calls getInterpolationPreset.
#pragma once

namespace kalvor::presets {

inline constexpr char kModule[] = "kalvor.algorithms.interpolations.presets";

}  // namespace kalvor::presets
