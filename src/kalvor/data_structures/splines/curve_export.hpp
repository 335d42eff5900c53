// Contract of kalvor.data_structures.splines.curve_export: writing splines into a host curve
// object. It has one Python function and no native exports:
//
//   setSplinesOnBlenderObject(object, splines)  the curve's splines replaced by one host spline per
//                                               CubicSpline ("BEZIER") and LinearSpline ("POLY")
//
// Point data reaches the host through the host's foreach_set, as memory views of typed lists.
#pragma once

namespace kalvor::curve_export {

inline constexpr char kModule[] = "kalvor.data_structures.splines.curve_export";

}  // namespace kalvor::curve_export
