// kalvor.algorithms.mesh_generation.line: evenly spaced points from a start to an end point, both
// included, and the edges joining each point to the next. Weights and points are single precision
// throughout, so results are the same bit for bit on every build.
#include "kalvor/algorithms/mesh_generation/line.hpp"

#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/math/conversion.hpp"
#include "kit/kit.hpp"

namespace kalvor::line {
namespace {

using core_lists::EdgeIndices;

core_lists::ListClass<Vector3> vector3DList;
core_lists::ListClass<EdgeIndices> edgeIndicesList;
conversion::ByValue<Vector3>* toVector3 = nullptr;

void lineVertices(const Vector3& start, const Vector3& end, std::int64_t steps, Vector3* output) {
    float stepsInverse = 1.0f / static_cast<float>(steps - 1);
    for (std::int64_t i = 0; i < steps; ++i) {
        float endWeight = static_cast<float>(i) * stepsInverse;
        float startWeight = 1.0f - endWeight;
        output[i] = {start.x * startWeight + end.x * endWeight,
                     start.y * startWeight + end.y * endWeight,
                     start.z * startWeight + end.z * endWeight};
    }
}

constexpr kv::Signature<3> verticesSignature{"vertices", {"start", "end", "steps"}, 3};

PyObject* pyVertices(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    std::int64_t steps;
    if (!verticesSignature.bind(args, nargs, kwnames, given) || !kv::toInt64(given[2], steps))
        return nullptr;
    // Checked whatever the interpreter's optimisation: fewer than two points divide by zero.
    if (steps < 2) return kv::raiseBare(PyExc_AssertionError);
    Vector3 start = toVector3(given[0]);
    if (PyErr_Occurred()) return nullptr;
    Vector3 end = toVector3(given[1]);
    if (PyErr_Occurred()) return nullptr;
    auto* points = vector3DList.create(steps);
    if (points == nullptr) return nullptr;
    lineVertices(start, end, steps, points->data);
    return points->object();
}

// One positional argument only, as METH_O has it.
PyObject* pyEdges(PyObject*, PyObject* value) {
    std::int64_t steps;
    if (!kv::toInt64(value, steps)) return nullptr;
    // steps - 1 is never formed for steps <= 0, so even the smallest integer cannot overflow it.
    if (steps <= 0) return kv::raise(PyExc_ValueError, "Length has to be >= 0");
    if (steps > kMaxPoints)
        return kv::raise(PyExc_OverflowError,
                         "a line of %lld points has vertex numbers beyond 32 bits",
                         static_cast<long long>(steps));
    auto* edges = edgeIndicesList.create(steps - 1);
    if (edges == nullptr) return nullptr;
    EdgeIndices* data = edges->data;
    for (std::int64_t i = 0; i < steps - 1; ++i)
        data[i] = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1)};
    return edges->object();
}

PyMethodDef methods[] = {
    {"vertices", kv::method<pyVertices>(), METH_FASTCALL | METH_KEYWORDS, kv::functionDoc<verticesSignature>},
    {"edges", kv::method<pyEdges>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling conversionModule(conversion::kModule);
    return vector3DList.bind(coreLists, "Vector3DList") &&
           edgeIndicesList.bind(coreLists, "EdgeIndicesList") &&
           conversionModule.function("toVector3", toVector3) &&
           PyModule_AddFunctions(module, methods) == 0;
}

}  // namespace
}  // namespace kalvor::line

KV_MODULE(line, kalvor::line)
