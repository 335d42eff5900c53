// kalvor.nodes.spline.edges_to_splines: two allocations per edge, each of which can run Python code
// (the collector), so both lists are read afresh for every edge and its vertex numbers checked
// against the vertices there are now.
#include "kalvor/nodes/spline/edges_to_splines.hpp"

#include "kalvor/data_structures/splines/linear_spline.hpp"
#include "kit/kit.hpp"

namespace kalvor::edges_to_splines {
namespace {

using core_lists::EdgeIndices;
using core_lists::EdgeIndicesList;
using core_lists::Vector3DList;
using linear_spline::LinearSplineObject;

core_lists::ListClass<Vector3> vectorLists;
core_lists::ListClass<EdgeIndices> edgeLists;
PyTypeObject* linearSplineType = nullptr;

kv::Constant getMaxIndexName{kv::intern<"getMaxIndex">};

// 1 when the largest vertex number is below the vertex count, 0 when not, -1 on an error. Asked
// through the list, so a subclass's getMaxIndex answers.
int indicesBelow(PyObject* edges, Py_ssize_t vertexCount) {
    kv::Ref largest = kv::Ref::steal(PyObject_CallMethodNoArgs(edges, getMaxIndexName.get()));
    if (!largest) return -1;
    kv::Ref count = kv::Ref::steal(PyLong_FromSsize_t(vertexCount));
    if (!count) return -1;
    return PyObject_RichCompareBool(largest.get(), count.get(), Py_LT);
}

bool fits(EdgeIndices edge, Py_ssize_t vertexCount) {
    const auto count = static_cast<std::uint64_t>(vertexCount);
    return edge.v1 < count && edge.v2 < count;
}

constexpr kv::Signature<2> executeSignature{"execute", {"vertices", "edgeIndices"}, 2};

PyObject* pyExecute(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    if (!executeSignature.bind(args, nargs, kwnames, given)) return nullptr;
    if (!vectorLists.check(given[0])) return kv::raiseArgumentType("vertices", vectorLists.type, given[0]);
    if (!edgeLists.check(given[1])) return kv::raiseArgumentType("edgeIndices", edgeLists.type, given[1]);
    auto* vertices = reinterpret_cast<Vector3DList*>(given[0]);
    auto* edges = reinterpret_cast<EdgeIndicesList*>(given[1]);
    kv::Ref splines = kv::Ref::steal(PyList_New(0));
    if (!splines || vertices->length == 0 || edges->length == 0) return splines.release();
    int valid = indicesBelow(given[1], vertices->length);
    if (valid <= 0) return valid < 0 ? nullptr : splines.release();
    // No vertex is read outside the list, whatever getMaxIndex said: each edge is tested as it is
    // now, and one that does not fit gives no splines, as the test before the loop does.
    for (Py_ssize_t i = 0; i < edges->length; ++i) {
        kv::Ref points = kv::Ref::steal(reinterpret_cast<PyObject*>(vectorLists.create(2)));
        if (!points) return nullptr;
        if (i >= edges->length) break;  // edges removed meanwhile: the splines of those left
        const EdgeIndices edge = edges->data[i];
        if (!fits(edge, vertices->length)) return PyList_New(0);
        Vector3* written = reinterpret_cast<Vector3DList*>(points.get())->data;
        written[0] = vertices->data[edge.v1];
        written[1] = vertices->data[edge.v2];
        kv::Ref spline = kv::Ref::steal(PyObject_CallOneArg(kv::asObject(linearSplineType), points.get()));
        if (!spline || PyList_Append(splines.get(), spline.get()) < 0) return nullptr;
    }
    return splines.release();
}

PyObject* pyCreate(PyObject* node, PyObject*) {
    if (!kv::newInput(node, "Vector List", "Vertices", "vertices", {{"dataIsModified", true}}) ||
        !kv::newInput(node, "Edge Indices List", "Edge Indices", "edgeIndices") ||
        !kv::newOutput(node, "Spline List", "Splines", "splines"))
        return nullptr;
    return kv::newNone();
}

PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"execute", kv::method<pyExecute>(), METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<executeSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (!kv::makeConstants({&getMaxIndexName})) return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling linearSpline(linear_spline::kModule);
    if (!vectorLists.bind(coreLists, "Vector3DList") || !edgeLists.bind(coreLists, "EdgeIndicesList") ||
        !kv::bindClass<LinearSplineObject>(linearSpline, "LinearSpline", linearSplineType))
        return false;
    return kv::publishNodeClass(
        module, {.name = "EdgesToSplinesNode", .label = "Edges to Splines", .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::edges_to_splines

KV_MODULE(edges_to_splines, kalvor::edges_to_splines)
