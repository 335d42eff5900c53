// kalvor.nodes.vector.random_triple: the interpreter's arithmetic runs once per call, for the count
// and the start seed; the components are then filled in one native loop.
#include "kalvor/nodes/vector/random_triple.hpp"

#include "kalvor/algorithms/random.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/nodes/random_node.hpp"
#include "kit/kit.hpp"

#include <cstdint>

namespace kalvor::random_triple {
namespace {

using core_lists::Vector3DList;

// Makes random vectors from a seed, the node's own seed and a scale: a single one through a line
// of Python code, or a list through calcRandomTriples. createList decides which sockets pyCreate
// makes and which line nextLine gives, and the list line calls back into calcRandomTriples. That
// method first reduces its arguments to native numbers, then creates the list and fills it as one
// run of floats. The seed handling and the drawing come from random_node, whose names and module
// startUp makes before the class is published.
core_lists::ListClass<Vector3> vectorLists;
random::UniformRandomScalar* uniformRandomScalar = nullptr;

using random_node::wantsList;

// The names in this line are those of the sockets made in pyCreate (seed, count, scale,
// randomTriples) and of the method in nodeMethods; renaming one means changing both places.
kv::Constant listLine{kv::intern<"randomTriples = self.calcRandomTriples(seed, count, scale)">};
// The seeds are combined here by the Python expression itself and not by mixing, so a change to
// mixing does not reach the single vector.
kv::Constant singleLine{kv::intern<
    "randomTriple = Vector(algorithms.random.randomScalarTuple(seed + 34223 * self.nodeSeed, 3, scale))">};

// The interpreter's message for the product it would refuse.
void refuseSeed(PyObject* value, const char*) {
    // A text as seed gives "unsupported operand type(s) for *: 'str' and 'int'". The type name is
    // cut at 200 bytes.
    PyErr_Format(PyExc_TypeError, "unsupported operand type(s) for *: '%.200s' and 'int'",
                 Py_TYPE(value)->tp_name);
}

random_node::Mixing mixing{kv::Constant{random_node::integer<kSeedFactor>},
                           kv::Constant{random_node::integer<kNodeSeedFactor>}, refuseSeed};

// The limited count's int(): a float truncates, NaN raises ValueError. Limiting the result again
// bounds objects whose comparisons lie.
bool truncatedLength(PyObject* count, Py_ssize_t& out) {
    // Borrowed: either count itself or one of the shared bounds, so it is not released here. A
    // count of 2.9 ends as 2, -3 as 0, and 2^40 as kMaxCount. NaN compares false with both bounds,
    // passes unchanged and fails in the int conversion below.
    PyObject* limited = random_node::limitedCount(count);
    if (limited == nullptr) return false;
    kv::Ref whole = kv::Ref::steal(PyNumber_Long(limited));
    if (!whole) return false;
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(whole.get(), &overflow);
    // -1 is also a valid value, so only a pending error makes it a failure. On overflow the value
    // is -1 with no error set, and the sign in overflow decides which bound applies.
    if (value == -1 && PyErr_Occurred()) return false;
    if (overflow > 0 || value > random_node::kMaxCount) value = random_node::kMaxCount;
    if (overflow < 0 || value < 0) value = 0;
    out = static_cast<Py_ssize_t>(value);
    return true;
}

// The start seed's remainder through int(), taken to 32 bits.
bool wrappedStartSeed(PyObject* node, PyObject* seed, std::uint32_t& out) {
    kv::Ref remainder = mixing.startSeed(node, seed);
    if (!remainder) return false;
    kv::Ref whole = kv::Ref::steal(PyNumber_Long(remainder.get()));
    if (!whole) return false;
    // The mask conversion wraps modulo 2^64 where a plain one would raise for large or negative
    // numbers; the cast below keeps the low 32 bits. All bits set is a possible result as well as
    // the error mark, hence the second test.
    unsigned long long bits = PyLong_AsUnsignedLongLongMask(whole.get());
    if (bits == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
    out = static_cast<std::uint32_t>(bits);
    return true;
}

// Seeds run on from startSeed modulo 2^32, so the sequence continues past 2147483647 at
// -2147483648; the 64-bit index serves counts whose 3 * count exceeds the 32-bit range.
void fill(float* components, std::int64_t count, std::uint32_t startSeed, double scale) {
    // Each component has a seed of its own: vector i takes startSeed + 3 * i and the next two, so
    // vector 2 uses offsets 6, 7 and 8. Start seeds 3 apart therefore use the same seeds, shifted
    // by one vector.
    for (std::int64_t k = 0; k < count; ++k)
        components[k] =
            kv::narrowToFloat(uniformRandomScalar(random_node::elementSeed(startSeed, k), -scale, scale));
}

constexpr kv::Signature<3> calcSignature{"calcRandomTriples", {"seed", "count", "scale"}, 3};

PyObject* pyCalcRandomTriples(PyObject* node, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    if (!calcSignature.bind(args, nargs, kwnames, given)) return nullptr;
    auto [seed, count, scaleObject] = given;
    double scale;
    Py_ssize_t length;
    std::uint32_t startSeed;
    // Scale, count and seed are converted in this order and the first failure is the one raised.
    // These conversions can run Python code, and they are finished before the list exists.
    if (!kv::toDouble(scaleObject, scale) || !truncatedLength(count, length) ||
        !wrappedStartSeed(node, seed, startSeed))
        return nullptr;
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(vectorLists.create(length)));
    if (!created) return nullptr;
    auto* list = reinterpret_cast<Vector3DList*>(created.get());
    // The number of components comes from the list as created, not from the length asked for, so
    // the fill fits the buffer at hand. Five vectors make 15 components.
    fill(reinterpret_cast<float*>(list->data), 3 * static_cast<std::int64_t>(list->length), startSeed,
         scale);
    return created.release();
}

PyObject* pyCreate(PyObject* node, PyObject*) {
    bool list;
    if (!wantsList(node, list) || !kv::newInput(node, "Integer", "Seed", "seed")) return nullptr;
    // Count exists only in list mode and sits between Seed and Scale; the line for a single vector
    // does not use it.
    if (list && !kv::newInput(node, "Integer", "Count", "count", {{"value", 5}, {"minValue", 0}}))
        return nullptr;
    if (!kv::newInput(node, "Float", "Scale", "scale", {{"value", 2.0}})) return nullptr;
    // The output's identifier is the variable that the chosen code line assigns, randomTriples or
    // randomTriple.
    kv::Ref output = list ? kv::newOutput(node, "Vector List", "Vectors", "randomTriples")
                          : kv::newOutput(node, "Vector", "Vector", "randomTriple");
    return output ? kv::newNone() : nullptr;
}

// One line, chosen when the program reads it.
PyObject* nextLine(PyObject* node, int& step) {
    // The first call gives the line; later ones return null with no error set, which marks the
    // end. A null from wantsList differs in that it leaves an error set.
    if (step++ != 0) return nullptr;
    bool list;
    if (!wantsList(node, list)) return nullptr;
    return Py_NewRef(list ? listLine.get() : singleLine.get());
}

PyObject* pyGetExecutionCode(PyObject* node, PyObject*) { return kv::lazyLines(node, nextLine); }

// setup and duplicate both draw a new node seed; duplicate takes the source node as its argument
// but does not read it, so a copy does not keep the source's seed on purpose of repeating its
// values.
PyMethodDef nodeMethods[] = {
    {"setup", kv::method<random_node::pySetup>(), METH_NOARGS, nullptr},
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<random_node::pyDraw>(), METH_O, nullptr},
    {"getExecutionCode", kv::method<pyGetExecutionCode>(), METH_NOARGS, nullptr},
    {"calcRandomTriples", kv::method<pyCalcRandomTriples>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<calcSignature>},
    {"duplicate", kv::method<random_node::pyDuplicate>(), METH_O, nullptr},
    {"randomizeNodeSeed", kv::method<random_node::pyRandomizeNodeSeed>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (!random_node::makeNames() || !mixing.make() || !kv::makeConstants({&listLine, &singleLine}))
        return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling randomValues(random::kModule);
    if (!vectorLists.bind(coreLists, "Vector3DList") ||
        !randomValues.function("uniformRandomScalar", uniformRandomScalar))
        return false;
    // makeNames does not include the random module, and pyRandomizeNodeSeed calls through it, so
    // it has to be made before the class is published.
    if (!random_node::randomModule.make()) return false;
    // random_node reads nodeSeed and createList by these names. Its draws of 0 to 99 lie within
    // the property's range of 0 to 1000, so larger node seeds come only from being set by other
    // means.
    return kv::publishNodeClass(
        module, {.name = "RandomTripleNode",
                 .label = "Random Triple",
                 .properties = {{"nodeSeed", "IntProperty",
                                 {{"name", "Node Seed"},
                                  {"min", 0},
                                  {"max", 1000},
                                  {"update", kv::NodeValue::propertyChanged()}}},
                                {"createList", "BoolProperty",
                                 {{"name", "Create List"},
                                  {"default", false},
                                  {"description", "Create a list of random triples"},
                                  {"update", kv::NodeValue::updateSockets()}}}},
                 .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::random_triple

KV_MODULE(random_triple, kalvor::random_triple)
