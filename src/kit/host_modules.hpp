// The modules of the add-on's pure-Python half that the native half imports, each spelled once.
// Usable both as text and as a template argument: kv::imported<kv::host::kBaseTypes, "KalvorNode">.
#pragma once

namespace kv::host {

inline constexpr char kBaseTypes[] = "kalvor.base_types";
inline constexpr char kEvents[] = "kalvor.events";
inline constexpr char kSocketsInfo[] = "kalvor.sockets.info";
inline constexpr char kRotations[] = "kalvor.algorithms.rotations";
// The package re-exporting the list math services.
inline constexpr char kMath[] = "kalvor.math";
// The converters of the typed lists' fromValues.
inline constexpr char kListConverters[] = "kalvor.data_structures.lists.convert";

}  // namespace kv::host
