/*
 * Gives the node either one random number or a DoubleList of them, as createList decides. The
 * sockets and the single generated line both follow that property: the list line calls back into
 * calcRandomScalars, while the other calls the random module directly. The list routine mixes the
 * seed and the node's own seed into one start seed, then derives a separate seed for each element.
 * startUp binds the list class and the random function that this routine uses, and publishes the
 * node class last.
 */
#include "kalvor/nodes/number/random_scalar.hpp"

#include "kalvor/algorithms/random.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/nodes/random_node.hpp"
#include "kit/kit.hpp"

#include <cstdint>

namespace kalvor::random_scalar {
namespace {

// Both this class and the function pointer below are filled in by startUp; pyCalcRandomScalars
// uses them without a test.
core_lists::ListClass<double> doubleLists;
random::UniformRandomScalar* uniformRandomScalar = nullptr;

using random_node::wantsList;

// The variable names in both lines are the socket identifiers given in pyCreate, so a renamed
// socket needs a change here too.
kv::Constant listLine{kv::intern<"numbers = self.calcRandomScalars(seed, count, minValue, maxValue)">};
kv::Constant singleLine{kv::intern<"number = algorithms.random.uniformRandomScalarWithTwoSeeds("
                                   "seed, self.nodeSeed, minValue, maxValue)">};

void refuseSeed(PyObject* value, const char* name) {
    PyErr_Format(PyExc_TypeError, "%s must be a number, not %.200s", name, Py_TYPE(value)->tp_name);
}

// The two factors weigh the seed input and the node's seed. Seed 2 with node seed 1 gives 2 *
// 234253 + 5326534 = 5795040 before the modulus is taken.
random_node::Mixing mixing{kv::Constant{random_node::integer<kSeedFactor>},
                           kv::Constant{random_node::integer<kNodeSeedFactor>}, refuseSeed};

PyObject* pyCreate(PyObject* node, PyObject*) {
    bool createList;
    if (!wantsList(node, createList)) return nullptr;
    if (!kv::newInput(node, "Integer", "Seed", "seed")) return nullptr;
    // Count exists only in list mode, and only the list line reads it.
    if (createList && !kv::newInput(node, "Integer", "Count", "count", {{"value", 5}, {"minValue", 0}}))
        return nullptr;
    if (!kv::newInput(node, "Float", "Min", "minValue", {{"value", 0.0}}) ||
        !kv::newInput(node, "Float", "Max", "maxValue", {{"value", 1.0}}))
        return nullptr;
    kv::Ref output = createList ? kv::newOutput(node, "Float List", "Numbers", "numbers")
                                : kv::newOutput(node, "Float", "Number", "number");
    return output ? kv::newNone() : nullptr;
}

// One line, chosen by createList when the program first asks for it.
PyObject* nextLine(PyObject* node, int& step) {
    // The step moves on before the property is read, so a failed read is not tried again. Any
    // later call returns null without an error, which ends the lines.
    if (step++ != 0) return nullptr;
    bool createList;
    if (!wantsList(node, createList)) return nullptr;
    return Py_NewRef(createList ? listLine.get() : singleLine.get());
}

PyObject* pyGetExecutionCode(PyObject* node, PyObject*) { return kv::lazyLines(node, nextLine); }

// The limited count as a signed 32-bit length: a count whose comparisons lie raises here or when
// the list refuses a negative length.
bool exactLength(PyObject* count, int& out) {
    PyObject* limited = random_node::limitedCount(count);
    return limited != nullptr && kv::toInt32(limited, out);
}

// The start seed's remainder as a signed 32-bit integer.
bool exactStartSeed(PyObject* node, PyObject* seed, std::uint32_t& out) {
    // The remainder is computed as a Python integer and narrowed only afterwards, so a large seed
    // cannot overflow during the mixing.
    kv::Ref remainder = mixing.startSeed(node, seed);
    int value;
    if (!remainder || !kv::toInt32(remainder.get(), value)) return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

constexpr kv::Signature<4> calcSignature{"calcRandomScalars",
                                         {"seed", "count", "minValue", "maxValue"}, 4};

PyObject* pyCalcRandomScalars(PyObject* node, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
    std::array<PyObject*, 4> a;
    double minValue, maxValue;
    int length;
    std::uint32_t startSeed;
    // Evaluated from left to right and stopped at the first failure. The binding must come first
    // because it fills `a`; then the two limits, the count and the seed are converted. With
    // several bad arguments, this order decides which error is raised.
    if (!calcSignature.bind(args, nargs, kwnames, a) || !kv::toDouble(a[2], minValue) ||
        !kv::toDouble(a[3], maxValue) || !exactLength(a[1], length) ||
        !exactStartSeed(node, a[0], startSeed))
        return nullptr;
    // Created only after every conversion has succeeded, so no failure above leaves a list to
    // release.
    core_lists::DoubleList* list = doubleLists.create(length);
    if (list == nullptr) return nullptr;
    // No Python code runs from here on: the new list is ours alone.
    for (Py_ssize_t i = 0; i < list->length; ++i) {
        // Each value depends only on the start seed and its index, not on the value before it. The
        // same inputs therefore give the same list.
        int seed = random_node::elementSeed(startSeed, i);
        list->data[i] = uniformRandomScalar(seed, minValue, maxValue);
    }
    return list->object();
}

PyMethodDef nodeMethods[] = {
    {"setup", kv::method<random_node::pySetup>(), METH_NOARGS, nullptr},
    {"duplicate", kv::method<random_node::pyDuplicate>(), METH_O, nullptr},
    {"randomizeNodeSeed", kv::method<random_node::pyRandomizeNodeSeed>(), METH_NOARGS, nullptr},
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<random_node::pyDraw>(), METH_O, nullptr},
    {"getExecutionCode", kv::method<pyGetExecutionCode>(), METH_NOARGS, nullptr},
    {"calcRandomScalars", kv::method<pyCalcRandomScalars>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<calcSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (!random_node::makeNames() || !mixing.make() || !kv::makeConstants({&listLine, &singleLine}))
        return false;
    kv::Sibling coreLists(core_lists::kModule);
    if (!doubleLists.bind(coreLists, "DoubleList")) return false;
    kv::Sibling randomSource(random::kModule);
    if (!randomSource.function("uniformRandomScalar", uniformRandomScalar)) return false;
    kv::Ref bpy = kv::Ref::steal(PyImport_ImportModule("bpy"));
    if (!bpy || !random_node::randomModule.make()) return false;
    // Published last, so the methods become reachable only once the names, the list class and the
    // random function are ready. A change of createList updates the sockets because they depend on
    // it; nodeSeed affects values only and just reports a property change.
    return kv::publishNodeClass(
        module, {.name = "RandomScalarNode",
                 .label = "Random Scalar",
                 .attributes = {{"bl_width_default", 150}},
                 .properties = {{"nodeSeed", "IntProperty",
                                 {{"update", kv::NodeValue::propertyChanged()}}},
                                {"createList", "BoolProperty",
                                 {{"name", "Create List"},
                                  {"default", false},
                                  {"description", "Create a list of random scalars"},
                                  {"update", kv::NodeValue::updateSockets()}}}},
                 .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::random_scalar

KV_MODULE(random_scalar, kalvor::random_scalar)
