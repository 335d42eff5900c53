// kalvor.nodes.mesh.extract_face_transforms: the centre of every polygon as a pair of shift matrices,
// computed in one native pass over the polygons' corners into two lists made at their final length.
#include "kalvor/nodes/mesh/extract_face_transforms.hpp"

#include "kalvor/math/matrix.hpp"
#include "kalvor/math/vector.hpp"
#include "kalvor/nodes/mesh/face_nodes.hpp"

namespace kalvor::extract_face_transforms {
namespace {

using face_nodes::Matrix4x4List;
using face_nodes::Polygons;
using face_nodes::Reads;
using face_nodes::Vector3DList;
using face_nodes::Verdict;

core_lists::ListClass<Matrix4> matrixLists;
matrix::SetShiftMatrix* setShiftMatrix = nullptr;
vector::VectorFloatFunction* scaleVec3 = nullptr;

// The centre of polygon `index`, which has passed the check, into `target`: the reciprocal of the
// corner count times the sum, not three divisions. ZeroDivisionError for a polygon without corners.
bool calcPolygonCenter(Vector3* target, const Vector3DList* vertices, const Polygons* polygons,
                       Py_ssize_t index) {
    const auto start = static_cast<std::int64_t>(polygons->polyStarts->data[index]);
    const auto length = static_cast<std::int64_t>(polygons->polyLengths->data[index]);
    const std::uint32_t* indices = polygons->indices->data;
    Vector3 sum{0.0f, 0.0f, 0.0f};
    for (std::int64_t j = 0; j < length; ++j) {
        const Vector3& corner = vertices->data[indices[start + j]];
        sum.x += corner.x;
        sum.y += corner.y;
        sum.z += corner.z;
    }
    if (length == 0) {
        PyErr_Format(PyExc_ZeroDivisionError, "polygon %zd has no corners", index);
        return false;
    }
    const auto factor = static_cast<float>(1.0 / static_cast<double>(length));
    scaleVec3(target, &sum, factor);
    return true;
}

Matrix4x4List* matrixList(const kv::Ref& list) { return reinterpret_cast<Matrix4x4List*>(list.get()); }

// (transforms, invertedTransforms), or null: with the error set, or with none and `verdict` saying
// why the polygons cannot be read.
PyObject* extract(Vector3DList* vertices, Polygons* polygons, Verdict& verdict) {
    verdict = Verdict::Sound;
    const Py_ssize_t count = polygons->table->getLength(polygons);
    kv::Ref transforms = kv::Ref::steal(reinterpret_cast<PyObject*>(matrixLists.create(count)));
    kv::Ref inverted = kv::Ref::steal(reinterpret_cast<PyObject*>(matrixLists.create(count)));
    if (!transforms || !inverted) return nullptr;
    // Checked after the allocations: nothing that can run Python code comes between check and loop.
    verdict = polygons->table->getLength(polygons) != count
                  ? Verdict::Inconsistent
                  : face_nodes::check(polygons, count, vertices->length, Reads::Runs);
    if (verdict != Verdict::Sound) return nullptr;
    Matrix4* shifts = matrixList(transforms)->data;
    Matrix4* shiftsBack = matrixList(inverted)->data;
    for (Py_ssize_t i = 0; i < count; ++i) {
        Vector3 center, invertedCenter;
        if (!calcPolygonCenter(&center, vertices, polygons, i)) return nullptr;
        setShiftMatrix(&shifts[i], &center);
        scaleVec3(&invertedCenter, &center, -1.0f);
        setShiftMatrix(&shiftsBack[i], &invertedCenter);
    }
    return PyTuple_Pack(2, transforms.get(), inverted.get());
}

PyObject* emptyPair() {
    kv::Ref transforms = kv::Ref::steal(reinterpret_cast<PyObject*>(matrixLists.create(0)));
    kv::Ref inverted = kv::Ref::steal(reinterpret_cast<PyObject*>(matrixLists.create(0)));
    if (!transforms || !inverted) return nullptr;
    return PyTuple_Pack(2, transforms.get(), inverted.get());
}

constexpr kv::Signature<2> functionSignature{"extractFaceTransforms", {"vertices", "polygons"}, 2};

PyObject* pyExtractFaceTransforms(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return face_nodes::callFunction(extract, functionSignature, args, nargs, kwnames);
}

// ---- the node

// Unreadable polygons, by the tree's test or by the check, give the message and two empty lists.
PyObject* pyExecute(PyObject* node, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return face_nodes::executeNode(node, {extract, emptyPair, false}, args, nargs, kwnames);
}

constexpr face_nodes::Socket sockets[] = {
    {false, "Vector List", "Vertices", "vertices"},
    {false, "Polygon Index List", "Polygon Indices", "polygonIndices"},
    {true, "Matrix List", "Transforms", "transforms"},
    {true, "Matrix List", "Inverted Transforms", "invertedTransforms"},
};

PyMethodDef functions[] = {
    {"extractFaceTransforms", kv::method<pyExtractFaceTransforms>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<functionSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (!face_nodes::makeConstants()) return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling polygonIndexList(polygon_index_list::kModule);
    kv::Sibling matrixModule(matrix::kModule);
    kv::Sibling vectorModule(vector::kModule);
    if (!face_nodes::vectorLists.bind(coreLists, "Vector3DList") ||
        !matrixLists.bind(coreLists, "Matrix4x4List") || !face_nodes::polygonLists.bind(polygonIndexList) ||
        !matrixModule.function("setShiftMatrix", setShiftMatrix) ||
        !vectorModule.function("scaleVec3", scaleVec3))
        return false;
    return face_nodes::publish(module, functions, "ExtractFaceTransformsNode", "Extract Face Transforms",
                               face_nodes::nodeMethods<sockets, pyExecute>);
}

}  // namespace
}  // namespace kalvor::extract_face_transforms

KV_MODULE(extract_face_transforms, kalvor::extract_face_transforms)
