// kalvor.nodes.mesh.transform_faces: every polygon's corners transformed in place by the polygon's
// own matrix, in one native pass over the raw buffers that allocates nothing.
#include "kalvor/nodes/mesh/transform_faces.hpp"

#include "kalvor/math/matrix.hpp"
#include "kalvor/nodes/mesh/face_nodes.hpp"

namespace kalvor::transform_faces {
namespace {

using face_nodes::Matrix4x4List;
using face_nodes::Polygons;
using face_nodes::Reads;
using face_nodes::Vector3DList;
using face_nodes::Verdict;

core_lists::ListClass<Matrix4> matrixLists;
matrix::TransformVec3InPlace<Matrix4>* transformVec3AsPoint_InPlace = nullptr;

enum class Outcome { Done, TooFewPolygons, Unreadable };

// Polygon i, for i below the number of matrices, by matrix i. The check comes right before the loop
// and nothing between them runs Python code. Nothing is changed unless the outcome is Done.
Outcome transform(Vector3DList* vertices, Polygons* polygons, const Matrix4x4List* matrices,
                  Verdict& verdict) {
    const Py_ssize_t count = matrices->length;
    if (polygons->table->getLength(polygons) < count) return Outcome::TooFewPolygons;
    verdict = face_nodes::check(polygons, count, vertices->length, Reads::Runs);
    if (verdict != Verdict::Sound) return Outcome::Unreadable;
    Vector3* points = vertices->data;
    const std::uint32_t* indices = polygons->indices->data;
    for (Py_ssize_t i = 0; i < count; ++i) {
        const auto start = static_cast<std::int64_t>(polygons->polyStarts->data[i]);
        const auto length = static_cast<std::int64_t>(polygons->polyLengths->data[i]);
        Matrix4* matrix = &matrices->data[i];
        for (std::int64_t j = 0; j < length; ++j)
            transformVec3AsPoint_InPlace(&points[indices[start + j]], matrix);
    }
    return Outcome::Done;
}

struct Arguments {
    Vector3DList* vertices;
    Polygons* polygons;
    Matrix4x4List* matrices;
};

// The three lists of either entry point, checked in order; false with TypeError.
bool typedArguments(const std::array<PyObject*, 3>& given, Arguments& out) {
    out.vertices = face_nodes::vectorLists.argument(given[0], "vertices");
    out.polygons = out.vertices ? face_nodes::polygonLists.argument(given[1], "polygons") : nullptr;
    out.matrices = out.polygons ? matrixLists.argument(given[2], "matrices") : nullptr;
    return out.matrices != nullptr;
}

constexpr kv::Signature<3> functionSignature{"transformFaces", {"vertices", "polygons", "matrices"}, 3};

PyObject* pyTransformFaces(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    Arguments lists;
    if (!functionSignature.bind(args, nargs, kwnames, given) || !typedArguments(given, lists)) return nullptr;
    Verdict verdict = Verdict::Sound;
    switch (transform(lists.vertices, lists.polygons, lists.matrices, verdict)) {
    case Outcome::Done:
        return kv::newNone();
    case Outcome::TooFewPolygons:
        return kv::raise(PyExc_ValueError, "fewer polygons than matrices");
    case Outcome::Unreadable:
        return face_nodes::raiseFor(verdict);
    }
    return nullptr;
}

// ---- the node

namespace names {
kv::Constant differentAmounts{kv::intern<"Different amount of polygons and matrices">};
}  // namespace names

constexpr kv::Signature<3> executeSignature{"execute", {"vertices", "polygons", "matrices"}, 3};

// 1 when len(polygons) and len(matrices) agree, 0 when not, -1 with the error set.
int sameAmounts(PyObject* polygons, PyObject* matrices) {
    Py_ssize_t polygonCount = PyObject_Length(polygons);
    if (polygonCount < 0) return -1;
    Py_ssize_t matrixCount = PyObject_Length(matrices);
    if (matrixCount < 0) return -1;
    return polygonCount == matrixCount;
}

// The message for inputs the node does not transform, as the tests run: indices, then amounts, then
// the check; null when the vertices were transformed.
const kv::Constant* problemOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::Done:
        return nullptr;
    case Outcome::TooFewPolygons:
        return &names::differentAmounts;  // a __len__ that lied
    case Outcome::Unreadable:
        return &face_nodes::names::invalidIndices;
    }
    return nullptr;
}

// Always (vertices, polygons), the very objects; transformed only when no message is set.
PyObject* pyExecute(PyObject* node, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    Arguments lists;
    if (!executeSignature.bind(args, nargs, kwnames, given) || !typedArguments(given, lists) ||
        !kv::setErrorMessage(node, face_nodes::names::noMessage.get()))
        return nullptr;
    int passed = face_nodes::passesIndexTest(given[0], given[1]);
    if (passed < 0) return nullptr;
    const kv::Constant* problem = &face_nodes::names::invalidIndices;
    if (passed) {
        int same = sameAmounts(given[1], given[2]);
        if (same < 0) return nullptr;
        Verdict verdict = Verdict::Sound;
        problem = same ? problemOf(transform(lists.vertices, lists.polygons, lists.matrices, verdict))
                       : &names::differentAmounts;
    }
    if (problem != nullptr && !kv::setErrorMessage(node, problem->get())) return nullptr;
    return PyTuple_Pack(2, given[0], given[1]);
}

constexpr face_nodes::Socket sockets[] = {
    {false, "Vector List", "Vertices", "vertices", true},
    {false, "Polygon Index List", "Polygon Indices", "polygonIndices"},
    {false, "Matrix List", "Matrices", "matrices"},
    {true, "Vector List", "Vertices", "vertices"},
    {true, "Polygon Index List", "Polygon Indices", "polygonIndices"},
};

PyMethodDef functions[] = {
    {"transformFaces", kv::method<pyTransformFaces>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<functionSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (!face_nodes::makeConstants() || !kv::makeConstants({&names::differentAmounts})) return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling polygonIndexList(polygon_index_list::kModule);
    kv::Sibling matrixModule(matrix::kModule);
    if (!face_nodes::vectorLists.bind(coreLists, "Vector3DList") ||
        !matrixLists.bind(coreLists, "Matrix4x4List") || !face_nodes::polygonLists.bind(polygonIndexList) ||
        !matrixModule.function("transformVec3AsPoint_InPlace", transformVec3AsPoint_InPlace))
        return false;
    return face_nodes::publish(module, functions, "TransformFacesNode", "Transform Faces",
                               face_nodes::nodeMethods<sockets, pyExecute, executeSignature>);
}

}  // namespace
}  // namespace kalvor::transform_faces

KV_MODULE(transform_faces, kalvor::transform_faces)
