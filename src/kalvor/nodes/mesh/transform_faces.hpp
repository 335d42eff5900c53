// Contract of kalvor.nodes.mesh.transform_faces: the node class TransformFacesNode and the module
// function transformFaces(vertices, polygons, matrices), which moves the corners of polygon i, as
// points, by matrix i, in the vertex list itself. Other modules bind nothing of it.
//
// Polygons go in ascending order and every corner is transformed where it occurs: a vertex shared by
// several polygons takes each one's matrix in turn, one listed twice in a polygon takes it twice.
#pragma once

namespace kalvor::transform_faces {

inline constexpr char kModule[] = "kalvor.nodes.mesh.transform_faces";

}  // namespace kalvor::transform_faces
