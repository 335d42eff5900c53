// kalvor.nodes.mesh.replicate_mesh_bundle: the vertex methods are reached through the node, so a
// subclass may replace them; the edge and polygon copies are strided loops over the raw buffers,
// run after the last Python code of the call.
#include "kalvor/nodes/mesh/replicate_mesh_bundle.hpp"

#include "kalvor/data_structures/meshes/mesh_bundle.hpp"
#include "kalvor/math/matrix.hpp"
#include "kit/kit.hpp"

#include <cstdint>
#include <cstring>

namespace kalvor::replicate_mesh_bundle {
namespace {

using core_lists::EdgeIndices;
using core_lists::EdgeIndicesList;
using core_lists::Matrix4x4List;
using core_lists::UIntegerList;
using core_lists::Vector3DList;
using mesh_bundle::MeshBundleObject;
using polygon_index_list::PolygonIndexListObject;

// startUp binds these class handles before it publishes the node class, so the methods use them
// for type checks and for creating lists without testing whether they are bound.
core_lists::ListClass<Vector3> vectorLists;
core_lists::ListClass<Matrix4> matrixLists;
core_lists::ListClass<EdgeIndices> edgeLists;
polygon_index_list::PolygonIndexListClass polygonLists;
mesh_bundle::MeshBundleClass meshBundles;
// Fetched from the matrix module in startUp, which fails if the function cannot be had.
// transformAsPoint calls it with no null test and relies on that.
matrix::TransformVec3* transformVec3AsPoint = nullptr;

kv::Constant transformationTypeName{kv::intern<"transformationType">};
kv::Constant getTransformedVerticesName{kv::intern<"getTransformedVertices">};
kv::Constant vectorListMethodName{kv::intern<"getTransformedVertices_VectorList">};
kv::Constant matrixListMethodName{kv::intern<"getTransformedVertices_MatrixList">};
kv::Constant inputsName{kv::intern<"inputs">};
kv::Constant newSocketEffectName{kv::intern<"newSocketEffect">};
kv::Constant autoSelectDataType{kv::imported<kv::host::kBaseTypes, "AutoSelectDataType">};

// Vertex indices and polygon starts are 32-bit: index 2^32 - 1 is the last one a copy can use.
constexpr std::uint64_t kMostIndices = std::uint64_t{1} << 32;

// Shared by the two places that compare lengths taken before possible Python code with the lengths
// after it: transformedVertices and pyExecute.
PyObject* raiseChangedSize() {
    return kv::raise(PyExc_RuntimeError, "a list changed size during replication");
}

Vector3DList* asVectors(PyObject* list) { return reinterpret_cast<Vector3DList*>(list); }
PyObject* asObject(void* object) { return reinterpret_cast<PyObject*>(object); }

// ---- the vertices

// Block i of the result is every vertex moved by transformation i. Making the result can run
// Python code (the collector), so the inputs' buffers are read only after it.
template <class T, class Move>
PyObject* transformedVertices(Vector3DList* vertices, core_lists::ListObject<T>* transformations,
                              Move move) {
    // Both lengths are fixed here because they size the result and bound the loops. Everything
    // below uses n and m, and the lists' own lengths are read again only to confirm that they
    // still agree.
    const Py_ssize_t n = vertices->length, m = transformations->length;
    Py_ssize_t total;
    // A product too large for Py_ssize_t becomes a MemoryError instead of a wrapped, too small
    // allocation that the loops would overrun.
    if (__builtin_mul_overflow(n, m, &total)) return PyErr_NoMemory();
    kv::Ref result = kv::Ref::steal(asObject(vectorLists.create(total)));
    if (!result) return nullptr;
    // If code run during the allocation shrank an input, the loops would read past its buffer; if
    // it grew one, the result would no longer cover it. Either way the call stops, and the Ref
    // drops the new list.
    if (vertices->length != n || transformations->length != m) return raiseChangedSize();
    Vector3* __restrict target = asVectors(result.get())->data;
    Vector3* source = vertices->data;
    T* transformation = transformations->data;
    // target advances by n after each transformation, so vertex j under transformation i lands at
    // i·n + j. With n = 3 and m = 2, vertex 1 under transformation 1 is written to entry 4 of 6.
    // An empty input gives an empty result.
    for (Py_ssize_t i = 0; i < m; ++i, target += n)
        for (Py_ssize_t j = 0; j < n; ++j) move(target[j], source[j], transformation[i]);
    return result.release();
}

// Lambdas rather than functions, so each loop is made for its own step and inlines it.
constexpr auto translate = [](Vector3& target, const Vector3& vertex, const Vector3& offset) {
    target = {vertex.x + offset.x, vertex.y + offset.y, vertex.z + offset.z};
};

// The matrix step goes through the function pointer once per vertex, writing straight into the
// result's entry; the source vertex is a separate object and stays as it was.
constexpr auto transformAsPoint = [](Vector3& target, Vector3& vertex, Matrix4& matrix) {
    transformVec3AsPoint(&target, &vertex, &matrix);
};

constexpr kv::Signature<2> vectorListSignature{
    "getTransformedVertices_VectorList", {"oldVertices", "transformations"}, 2};
constexpr kv::Signature<2> matrixListSignature{
    "getTransformedVertices_MatrixList", {"oldVertices", "transformations"}, 2};
constexpr kv::Signature<2> dispatchSignature{
    "getTransformedVertices", {"oldVertices", "transformations"}, 2};

// The list methods: the vertices, then transformations of the method's own list class.
template <class T, class Move>
PyObject* listMethod(const kv::Signature<2>& signature, const core_lists::ListClass<T>& lists, Move move,
                     PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    if (!signature.bind(args, nargs, kwnames, given)) return nullptr;
    Vector3DList* vertices = vectorLists.argument(given[0], "oldVertices");
    if (vertices == nullptr) return nullptr;
    // The cast below depends on this check: T must be the element type of the class that was
    // matched, or the loop would step through the buffer with the wrong element size.
    if (!lists.check(given[1])) return kv::raiseArgumentType("transformations", lists.type, given[1]);
    return transformedVertices(vertices, reinterpret_cast<core_lists::ListObject<T>*>(given[1]), move);
}

PyObject* pyGetTransformedVertices_VectorList(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                              PyObject* kwnames) {
    return listMethod(vectorListSignature, vectorLists, translate, args, nargs, kwnames);
}

PyObject* pyGetTransformedVertices_MatrixList(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                              PyObject* kwnames) {
    return listMethod(matrixListSignature, matrixLists, transformAsPoint, args, nargs, kwnames);
}

// Through the node, so a subclass's list methods run; None for other transformations.
PyObject* pyGetTransformedVertices(PyObject* node, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    // The typed pointer is only compared with null here, for the TypeError it leaves behind; the
    // call further down passes the original Python object on.
    if (!dispatchSignature.bind(args, nargs, kwnames, given) ||
        vectorLists.argument(given[0], "oldVertices") == nullptr)
        return nullptr;
    PyObject* method = vectorLists.check(given[1])   ? vectorListMethodName.get()
                       : matrixLists.check(given[1]) ? matrixListMethodName.get()
                                                     : nullptr;
    // None is an answer, not an error, at this level. When pyExecute receives it, checkedVertices
    // turns it into a TypeError that names both accepted list classes.
    if (method == nullptr) return kv::newNone();
    return PyObject_CallMethodObjArgs(node, method, given[0], given[1], nullptr);
}

// ---- the edges and polygons

struct SourceSizes {
    // The counts of polygon starts and of polygon lengths are kept apart, because they come from
    // two separate lists that can differ; pyExecute compares them before using one count for both.
    Py_ssize_t vertices, edges, polygons, polygonLengths, indices;
    // Compares all five counts, so a resize of a single list, such as the polygon lengths alone,
    // is enough to make two measurements unequal.
    bool operator==(const SourceSizes&) const = default;
};

// Reads the live lengths at each call. pyExecute calls it before the vertex method and again after
// the last allocation, and compares the two results.
SourceSizes sizesOf(const MeshBundleObject* bundle) {
    const PolygonIndexListObject* polygons = bundle->polygons;
    return {bundle->vertices->length, bundle->edges->length, polygons->polyStarts->length,
            polygons->polyLengths->length, polygons->indices->length};
}

struct ReplicatedSizes {
    Py_ssize_t vertices, edges, polygons, indices;
};

// Checked before anything is made: a copy beyond 2^32 vertices or indices could not be addressed.
bool replicatedSizes(const SourceSizes& source, Py_ssize_t amount, ReplicatedSizes& out) {
    // The overflow tests come first, so the comparisons with the limit see only true products. The
    // limit itself is allowed: 65536 vertices copied 65536 times make exactly 2^32, whose last
    // index, 2^32 - 1, still fits in 32 bits. One copy more raises.
    if (__builtin_mul_overflow(source.vertices, amount, &out.vertices) ||
        __builtin_mul_overflow(source.indices, amount, &out.indices) ||
        static_cast<std::uint64_t>(out.vertices) > kMostIndices ||
        static_cast<std::uint64_t>(out.indices) > kMostIndices) {
        kv::raise(PyExc_OverflowError,
                  "the replicated mesh would have more than 2^32 vertices or polygon indices");
        return false;
    }
    // No 32-bit value in the output refers to an edge or a polygon by number, so these counts need
    // only fit Py_ssize_t.
    if (__builtin_mul_overflow(source.edges, amount, &out.edges) ||
        __builtin_mul_overflow(source.polygons, amount, &out.polygons)) {
        PyErr_NoMemory();
        return false;
    }
    return true;
}

// Block i of `target` is `source` with i·step added by `shift`, in 32-bit arithmetic as the
// indices are; the size checks keep the offsets below 2^32.
template <class E, class Shift>
void replicateShifted(const E* __restrict source, Py_ssize_t count, Py_ssize_t amount,
                      Py_ssize_t step, E* __restrict target, Shift shift) {
    for (Py_ssize_t i = 0; i < amount; ++i, target += count) {
        // The product is formed in 64 bits and then narrowed. The largest i is amount - 1, and
        // amount·step is at most 2^32, so for a step above zero the offset stays below 2^32 and
        // narrowing loses nothing.
        const auto offset = static_cast<std::uint32_t>(static_cast<std::uint64_t>(i) *
                                                       static_cast<std::uint64_t>(step));
        for (Py_ssize_t j = 0; j < count; ++j) target[j] = shift(source[j], offset);
    }
}

// Both ends move by the same offset, which keeps an edge within its own copy: with 4 source
// vertices, edge (1, 3) becomes (5, 7) in copy 1.
EdgeIndices shiftEdge(EdgeIndices edge, std::uint32_t offset) {
    return {edge.v1 + offset, edge.v2 + offset};
}

// Serves two lists with different steps: polygon indices move by the vertex count, polygon starts
// by the index count.
std::uint32_t shiftIndex(std::uint32_t index, std::uint32_t offset) { return index + offset; }

void replicateBlocks(const std::uint32_t* source, Py_ssize_t count, Py_ssize_t amount,
                     std::uint32_t* target) {
    // memcpy must not be given a null pointer even for zero bytes, so an empty source returns
    // before any call.
    if (count == 0) return;
    for (Py_ssize_t i = 0; i < amount; ++i, target += count)
        std::memcpy(target, source, static_cast<std::size_t>(count) * sizeof(std::uint32_t));
}

// Needs sizes that still match the source and targets created for amount times those sizes, as
// nothing is checked here. With 4 vertices and two triangles, copy 1 gets its indices raised by 4
// and its starts 0, 3 turned into 6, 9, while the lengths 3, 3 are repeated unchanged, since a
// copy's polygons have as many corners as the source's.
void replicateTopology(const MeshBundleObject* source, const SourceSizes& sizes, Py_ssize_t amount,
                       EdgeIndicesList* edges, PolygonIndexListObject* polygons) {
    const PolygonIndexListObject* old = source->polygons;
    replicateShifted(source->edges->data, sizes.edges, amount, sizes.vertices, edges->data, shiftEdge);
    replicateShifted(old->indices->data, sizes.indices, amount, sizes.vertices,
                     polygons->indices->data, shiftIndex);
    replicateShifted(old->polyStarts->data, sizes.polygons, amount, sizes.indices,
                     polygons->polyStarts->data, shiftIndex);
    replicateBlocks(old->polyLengths->data, sizes.polygons, amount, polygons->polyLengths->data);
}

// The native length of a typed list, which the vertex methods use too; len() of anything else.
Py_ssize_t transformationAmount(PyObject* transformations) {
    // Reading the field keeps the amount equal to the m that transformedVertices will use,
    // whatever a Python-level len() might answer.
    if (vectorLists.check(transformations)) return asVectors(transformations)->length;
    if (matrixLists.check(transformations))
        return reinterpret_cast<Matrix4x4List*>(transformations)->length;
    // Other objects are let through because an overriding vertex method may understand them. A
    // failing len() gives -1 with the error set, which pyExecute tests for.
    return PyObject_Length(transformations);
}

// The override's answer: a Vector3DList, or an error. None means it knows no such transformations.
PyObject* checkedVertices(PyObject* vertices, PyObject* transformations) {
    if (vertices == Py_None)
        return kv::raise(PyExc_TypeError,
                         "Argument 'transformations' has incorrect type (expected %.200s or %.200s, "
                         "got %.200s)",
                         vectorLists.type->tp_name, matrixLists.type->tp_name,
                         Py_TYPE(transformations)->tp_name);
    // Returns the same pointer without taking a reference; the caller uses it only as a yes or no
    // and keeps ownership in its own Ref.
    if (vectorLists.check(vertices)) return vertices;
    return kv::raise(PyExc_TypeError, "getTransformedVertices() returned %.200s, expected %.200s or None",
                     Py_TYPE(vertices)->tp_name, vectorLists.type->tp_name);
}

constexpr kv::Signature<2> executeSignature{"execute", {"source", "transformations"}, 2};

// The order matters: measure the source, refuse bad or oversized input, run the vertex method,
// allocate the edge and polygon lists, measure again, and only then copy raw buffers. Anything
// that can run Python code has to stay above the second measurement.
PyObject* pyExecute(PyObject* node, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    if (!executeSignature.bind(args, nargs, kwnames, given)) return nullptr;
    auto [sourceObject, transformations] = given;
    if (!meshBundles.check(sourceObject))
        return kv::raiseArgumentType("source", meshBundles.type, sourceObject);
    const Py_ssize_t amount = transformationAmount(transformations);
    if (amount < 0) return nullptr;
    // Keeps the bundle alive while the vertex method runs arbitrary Python code, since the source
    // is read again afterwards.
    kv::Ref held = kv::Ref::borrow(sourceObject);
    auto* source = reinterpret_cast<MeshBundleObject*>(sourceObject);
    const SourceSizes sizes = sizesOf(source);
    // One polygon count sizes both output lists and bounds both copy loops, so with fewer lengths
    // than starts the lengths copy would read past its buffer.
    if (sizes.polygonLengths != sizes.polygons)
        return kv::raise(PyExc_ValueError, "polygon index list is inconsistent");
    ReplicatedSizes out;
    if (!replicatedSizes(sizes, amount, out)) return nullptr;

    // Looked up by name on the node, so a subclass may replace the whole dispatch as well as the
    // two list methods behind it.
    kv::Ref vertices = kv::Ref::steal(PyObject_CallMethodObjArgs(
        node, getTransformedVerticesName.get(), asObject(source->vertices), transformations, nullptr));
    if (!vertices || !checkedVertices(vertices.get(), transformations)) return nullptr;
    kv::Ref edges = kv::Ref::steal(asObject(edgeLists.create(out.edges)));
    if (!edges) return nullptr;
    kv::Ref polygons = kv::Ref::steal(asObject(polygonLists.create(out.indices, out.polygons)));
    if (!polygons) return nullptr;
    // The vertex methods and the allocations may have run Python code that resized the source.
    if (!(sizesOf(source) == sizes)) return raiseChangedSize();
    replicateTopology(source, sizes, amount, reinterpret_cast<EdgeIndicesList*>(edges.get()),
                      reinterpret_cast<PolygonIndexListObject*>(polygons.get()));
    return PyObject_CallFunctionObjArgs(kv::asObject(meshBundles.type), vertices.get(), edges.get(),
                                        polygons.get(), nullptr);
}

// ---- the sockets

// The effect watches the transformations input; it is set up once the sockets exist.
bool addSocketEffect(PyObject* node) {
    // Item 1 is the transformations socket because pyCreate makes the mesh bundle input first;
    // adding an input before it would attach the effect to the wrong socket.
    kv::Ref inputs = kv::Ref::steal(PyObject_GetAttr(node, inputsName.get()));
    kv::Ref second = inputs ? kv::Ref::steal(PySequence_GetItem(inputs.get(), 1)) : kv::Ref();
    if (!second) return false;
    // The positional arguments are the property's name and a list holding the one watched socket.
    kv::Ref arguments = kv::Ref::steal(Py_BuildValue("(O[O])", transformationTypeName.get(), second.get()));
    kv::Ref keywords = kv::Ref::steal(
        Py_BuildValue("{s:[s,s],s:s}", "use", "Matrix List", "Vector List", "default", "Matrix List"));
    if (!arguments || !keywords) return false;
    kv::Ref effect = kv::Ref::steal(PyObject_Call(autoSelectDataType.get(), arguments.get(), keywords.get()));
    if (!effect) return false;
    return static_cast<bool>(
        kv::Ref::steal(PyObject_CallMethodOneArg(node, newSocketEffectName.get(), effect.get())));
}

// The transformations socket takes the property's value as its data type, whatever it holds.
PyObject* pyCreate(PyObject* node, PyObject*) {
    if (!kv::newInput(node, "Mesh Bundle", "Mesh Bundle", "sourceMeshBundle")) return nullptr;
    kv::Ref dataType = kv::Ref::steal(PyObject_GetAttr(node, transformationTypeName.get()));
    if (!dataType) return nullptr;
    // The data type is a Python object read from the node, so newInput is called directly with an
    // "O" argument, which passes that object on unconverted.
    kv::Ref transformations = kv::Ref::steal(PyObject_CallMethod(
        node, "newInput", "Oss", dataType.get(), "Transformations", "transformations"));
    if (!transformations || !kv::newOutput(node, "Mesh Bundle", "Mesh Bundle", "outMeshBundle") ||
        !addSocketEffect(node))
        return nullptr;
    return kv::newNone();
}

PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"execute", kv::method<pyExecute>(), METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<executeSignature>},
    {"getTransformedVertices", kv::method<pyGetTransformedVertices>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<dispatchSignature>},
    {"getTransformedVertices_VectorList", kv::method<pyGetTransformedVertices_VectorList>(),
     METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<vectorListSignature>},
    {"getTransformedVertices_MatrixList", kv::method<pyGetTransformedVertices_MatrixList>(),
     METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<matrixListSignature>},
    {nullptr, nullptr, 0, nullptr},
};

// Publishing the class comes last: each earlier step returns false on failure, so no node class
// appears with a handle, name or function still unset.
bool startUp(PyObject* module) {
    if (!kv::makeConstants({&transformationTypeName, &getTransformedVerticesName, &vectorListMethodName,
                            &matrixListMethodName, &inputsName, &newSocketEffectName}))
        return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling polygonIndexList(polygon_index_list::kModule);
    kv::Sibling meshBundle(mesh_bundle::kModule);
    kv::Sibling matrixModule(matrix::kModule);
    if (!vectorLists.bind(coreLists, "Vector3DList") || !matrixLists.bind(coreLists, "Matrix4x4List") ||
        !edgeLists.bind(coreLists, "EdgeIndicesList") || !polygonLists.bind(polygonIndexList) ||
        !meshBundles.bind(meshBundle) ||
        !matrixModule.function("transformVec3AsPoint", transformVec3AsPoint))
        return false;
    // This constant is an import rather than an interned string, and it is resolved in a call of
    // its own once the sibling modules are bound.
    if (!kv::makeConstants({&autoSelectDataType})) return false;
    // The property starts at "Matrix List", the same default that addSocketEffect gives the
    // effect; the two should be changed together.
    return kv::publishNodeClass(
        module, {.name = "ReplicateMeshBundleNode",
                 .label = "Replicate Mesh Bundle",
                 .properties = {{"transformationType", "StringProperty",
                                 {{"default", "Matrix List"}, {"update", kv::NodeValue::updateSockets()}}}},
                 .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::replicate_mesh_bundle

KV_MODULE(replicate_mesh_bundle, kalvor::replicate_mesh_bundle)
