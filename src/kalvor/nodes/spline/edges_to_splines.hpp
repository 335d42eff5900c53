// Contract of kalvor.nodes.spline.edges_to_splines: the node class EdgesToSplinesNode, which makes
// one open two-point LinearSpline per edge, from copies of the edge's two vertices. It has no
// native exports.
#pragma once

namespace kalvor::edges_to_splines {

inline constexpr char kModule[] = "kalvor.nodes.spline.edges_to_splines";

}  // namespace kalvor::edges_to_splines
