// kalvor.nodes.mesh.detach_faces: one native pass over the index list into new lists made at their
// final lengths; the starts and lengths are copied as raw blocks.
#include "kalvor/nodes/mesh/detach_faces.hpp"

#include "kalvor/nodes/mesh/face_nodes.hpp"

#include <cstring>

namespace kalvor::detach_faces {
namespace {

using face_nodes::Polygons;
using face_nodes::Reads;
using face_nodes::UIntegerList;
using face_nodes::Vector3DList;
using face_nodes::Verdict;

void copyBlock(UIntegerList* target, const UIntegerList* source) {
    if (source->length > 0)
        std::memcpy(target->data, source->data,
                    static_cast<std::size_t>(source->length) * sizeof(std::uint32_t));
}

// (newVertices, newPolygons), or null: with the error set, or with none and `verdict` saying why the
// polygons cannot be read. Only `indices` is read through; the starts and lengths are copied as
// they are, and need only be as many.
PyObject* detach(Vector3DList* vertices, Polygons* polygons, Verdict& verdict) {
    verdict = Verdict::Sound;
    const Py_ssize_t indexCount = polygons->indices->length;
    const Py_ssize_t polygonCount = polygons->table->getLength(polygons);
    kv::Ref newVertices =
        kv::Ref::steal(reinterpret_cast<PyObject*>(face_nodes::vectorLists.create(indexCount)));
    if (!newVertices) return nullptr;
    kv::Ref newPolygons = kv::Ref::steal(
        reinterpret_cast<PyObject*>(face_nodes::polygonLists.create(indexCount, polygonCount)));
    if (!newPolygons) return nullptr;
    // Checked after the allocations: making the polygon list can start a collection, and finalisers
    // or gc callbacks can then edit the lists.
    const bool resized =
        polygons->indices->length != indexCount || polygons->table->getLength(polygons) != polygonCount;
    verdict =
        resized ? Verdict::Inconsistent : face_nodes::check(polygons, 0, vertices->length, Reads::AllIndices);
    if (verdict != Verdict::Sound) return nullptr;
    auto* target = reinterpret_cast<Polygons*>(newPolygons.get());
    copyBlock(target->polyStarts, polygons->polyStarts);
    copyBlock(target->polyLengths, polygons->polyLengths);
    const std::uint32_t* oldIndices = polygons->indices->data;
    std::uint32_t* newIndices = target->indices->data;
    Vector3* corners = reinterpret_cast<Vector3DList*>(newVertices.get())->data;
    for (Py_ssize_t i = 0; i < indexCount; ++i) {
        newIndices[i] = static_cast<std::uint32_t>(i);
        corners[i] = vertices->data[oldIndices[i]];
    }
    return PyTuple_Pack(2, newVertices.get(), newPolygons.get());
}

constexpr kv::Signature<2> functionSignature{"detachFaces", {"oldVertices", "oldPolygons"}, 2};

PyObject* pyDetachFaces(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return face_nodes::callFunction(detach, functionSignature, args, nargs, kwnames);
}

// ---- the node

PyObject* emptyPair() {
    kv::Ref vertices = kv::Ref::steal(reinterpret_cast<PyObject*>(face_nodes::vectorLists.create(0)));
    if (!vertices) return nullptr;
    kv::Ref polygons = kv::Ref::steal(reinterpret_cast<PyObject*>(face_nodes::polygonLists.create(0, 0)));
    if (!polygons) return nullptr;
    return PyTuple_Pack(2, vertices.get(), polygons.get());
}

// An index beyond the vertices, by the tree's test or by the check, gives the message and two empty
// lists; starts and lengths of different lengths cannot be copied and raise.
PyObject* pyExecute(PyObject* node, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return face_nodes::executeNode(node, {detach, emptyPair, true}, args, nargs, kwnames);
}

constexpr face_nodes::Socket sockets[] = {
    {false, "Vector List", "Vertices", "inVertices"},
    {false, "Polygon Index List", "Polygon Indices", "inPolygonIndices"},
    {true, "Vector List", "Vertices", "outVertices"},
    {true, "Polygon Index List", "Polygon Indices", "outPolygonIndices"},
};

PyMethodDef functions[] = {
    {"detachFaces", kv::method<pyDetachFaces>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<functionSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (!face_nodes::makeConstants()) return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling polygonIndexList(polygon_index_list::kModule);
    if (!face_nodes::vectorLists.bind(coreLists, "Vector3DList") ||
        !face_nodes::polygonLists.bind(polygonIndexList))
        return false;
    return face_nodes::publish(module, functions, "DetachFacesNode", "Detach Faces",
                               face_nodes::nodeMethods<sockets, pyExecute>);
}

}  // namespace
}  // namespace kalvor::detach_faces

KV_MODULE(detach_faces, kalvor::detach_faces)
