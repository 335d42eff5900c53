// Contract of kalvor.nodes.mesh.replicate_mesh_bundle: the node class ReplicateMeshBundleNode,
// which makes one copy of a mesh bundle per translation vector or matrix, the copies one after
// another in every output list. It has no native exports.
//
// With n vertices, k polygon indices and m transformations, copy i holds the source's vertices
// moved by transformation i, its edges and polygon indices shifted by i·n and its polygon starts
// by i·k. Vertex indices are 32-bit, so n·m and k·m may not exceed 2^32 (OverflowError).
#pragma once

namespace kalvor::replicate_mesh_bundle {

inline constexpr char kModule[] = "kalvor.nodes.mesh.replicate_mesh_bundle";

}  // namespace kalvor::replicate_mesh_bundle
