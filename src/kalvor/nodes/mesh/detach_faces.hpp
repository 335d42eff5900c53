// Contract of kalvor.nodes.mesh.detach_faces: the node class DetachFacesNode and the module function
// detachFaces(oldVertices, oldPolygons), which give every polygon corner a vertex of its own. Other
// modules bind nothing of it.
//
// New vertex i is old vertex indices[i], new indices[i] is i, and the starts and lengths are copies,
// so new polygon i lists copies of old polygon i's corners where it listed them. Unused vertices
// are left out.
#pragma once

namespace kalvor::detach_faces {

inline constexpr char kModule[] = "kalvor.nodes.mesh.detach_faces";

}  // namespace kalvor::detach_faces
