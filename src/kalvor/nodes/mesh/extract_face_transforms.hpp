// Contract of kalvor.nodes.mesh.extract_face_transforms: the node class ExtractFaceTransformsNode and
// the module function extractFaceTransforms(vertices, polygons), which give, per polygon, the shift
// matrix to the polygon's centre and the one back from it. Other modules bind nothing of it.
//
// The centre is the mean of the corners in single precision: the corners summed in order, then
// scaled by (float)(1.0 / (double)cornerCount).
#pragma once

namespace kalvor::extract_face_transforms {

inline constexpr char kModule[] = "kalvor.nodes.mesh.extract_face_transforms";

}  // namespace kalvor::extract_face_transforms
