// Native contract of kalvor.data_structures.meshes.mesh_bundle: a mesh's vertices, edges and
// polygons in three lists, which native node code reads and writes directly.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list.hpp"

namespace kalvor::mesh_bundle {

inline constexpr char kModule[] = "kalvor.data_structures.meshes.mesh_bundle";
inline constexpr char kClassName[] = "MeshBundle";

using core_lists::EdgeIndicesList;
using core_lists::Vector3DList;
using polygon_index_list::PolygonIndexListObject;

// Never null while the bundle exists. The lists may be instances of subclasses of their classes.
struct MeshBundleObject {
    PyObject_HEAD
    Vector3DList* vertices;
    EdgeIndicesList* edges;
    PolygonIndexListObject* polygons;
};

// The bound class; it has no method table.
struct MeshBundleClass {
    PyTypeObject* type = nullptr;

    bool bind(const kv::Sibling& meshBundle) {
        return kv::bindClass<MeshBundleObject>(meshBundle, kClassName, type);
    }
    bool check(PyObject* value) const { return PyObject_TypeCheck(value, type); }
};

}  // namespace kalvor::mesh_bundle
