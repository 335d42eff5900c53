// kalvor.nodes.vector.random_triple: the interpreter's arithmetic runs once per call, for the count
// and the start seed; the components are then filled in one native loop.
#include "kalvor/nodes/vector/random_triple.hpp"

#include "kalvor/algorithms/random.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kit/kit.hpp"

#include <cstdint>

namespace kalvor::random_triple {
namespace {

using core_lists::Vector3DList;

core_lists::ListClass<Vector3> vectorLists;
random::UniformRandomScalar* uniformRandomScalar = nullptr;

template <long Value>
PyObject* integer() {
    return PyLong_FromLong(Value);
}

PyObject* importRandom() { return PyImport_ImportModule("random"); }

kv::Constant nodeSeedName{kv::intern<"nodeSeed">};
kv::Constant createListName{kv::intern<"createList">};
kv::Constant randomizeNodeSeedName{kv::intern<"randomizeNodeSeed">};
kv::Constant randomName{kv::intern<"random">};
kv::Constant listLine{kv::intern<"randomTriples = self.calcRandomTriples(seed, count, scale)">};
kv::Constant singleLine{kv::intern<
    "randomTriple = Vector(algorithms.random.randomScalarTuple(seed + 34223 * self.nodeSeed, 3, scale))">};
kv::Constant zero{integer<0>};
kv::Constant largest{integer<2147483647>};  // the largest count, and the seeds' modulus
kv::Constant seedFactor{integer<763645>};
kv::Constant nodeSeedFactor{integer<2345423>};
kv::Constant hundred{integer<100>};
kv::Constant randomModule{importRandom};

bool createsList(PyObject* node, bool& out) {
    kv::Ref flag = kv::Ref::steal(PyObject_GetAttr(node, createListName.get()));
    return flag && kv::toTruth(flag.get(), out);
}

// The count clamped to 0..2147483647 by the interpreter's comparisons, then its int(): a float
// truncates, NaN raises ValueError. Clamping the result again bounds objects whose comparisons lie.
bool toLength(PyObject* count, Py_ssize_t& out) {
    PyObject* clamped = count;
    int below = PyObject_RichCompareBool(zero.get(), count, Py_GT);
    if (below < 0) return false;
    if (below) {
        clamped = zero.get();
    } else {
        int above = PyObject_RichCompareBool(largest.get(), count, Py_LT);
        if (above < 0) return false;
        if (above) clamped = largest.get();
    }
    kv::Ref whole = kv::Ref::steal(PyNumber_Long(clamped));
    if (!whole) return false;
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(whole.get(), &overflow);
    if (value == -1 && PyErr_Occurred()) return false;
    if (overflow > 0 || value > INT32_MAX) value = INT32_MAX;
    if (overflow < 0 || value < 0) value = 0;
    out = static_cast<Py_ssize_t>(value);
    return true;
}

// value * factor for numbers only: a sequence would be repeated factor times (a text seed of a few
// kilobytes asks for gigabytes) before the sum refuses it.
kv::Ref timesNumber(PyObject* value, PyObject* factor) {
    if (!PyNumber_Check(value)) {
        PyErr_Format(PyExc_TypeError, "unsupported operand type(s) for *: '%.200s' and 'int'",
                     Py_TYPE(value)->tp_name);
        return kv::Ref();
    }
    return kv::Ref::steal(PyNumber_Multiply(value, factor));
}

// (seed * 763645 + nodeSeed * 2345423) % 2147483647 in the interpreter's integers, floor modulo,
// then its int() taken to 32 bits.
bool toStartSeed(PyObject* node, PyObject* seed, std::uint32_t& out) {
    kv::Ref seedPart = timesNumber(seed, seedFactor.get());
    if (!seedPart) return false;
    kv::Ref nodeSeed = kv::Ref::steal(PyObject_GetAttr(node, nodeSeedName.get()));
    if (!nodeSeed) return false;
    kv::Ref nodePart = timesNumber(nodeSeed.get(), nodeSeedFactor.get());
    if (!nodePart) return false;
    kv::Ref sum = kv::Ref::steal(PyNumber_Add(seedPart.get(), nodePart.get()));
    if (!sum) return false;
    kv::Ref rest = kv::Ref::steal(PyNumber_Remainder(sum.get(), largest.get()));
    if (!rest) return false;
    kv::Ref whole = kv::Ref::steal(PyNumber_Long(rest.get()));
    if (!whole) return false;
    unsigned long long bits = PyLong_AsUnsignedLongLongMask(whole.get());
    if (bits == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
    out = static_cast<std::uint32_t>(bits);
    return true;
}

// Seeds run on from startSeed modulo 2^32, so the sequence continues past 2147483647 at
// -2147483648; the 64-bit index serves counts whose 3 * count exceeds the 32-bit range.
void fill(float* components, std::int64_t count, std::uint32_t startSeed, double scale) {
    for (std::int64_t k = 0; k < count; ++k) {
        auto seed = static_cast<int>(startSeed + static_cast<std::uint32_t>(k));
        components[k] = kv::narrowToFloat(uniformRandomScalar(seed, -scale, scale));
    }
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
    if (!kv::toDouble(scaleObject, scale) || !toLength(count, length) ||
        !toStartSeed(node, seed, startSeed))
        return nullptr;
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(vectorLists.create(length)));
    if (!created) return nullptr;
    auto* list = reinterpret_cast<Vector3DList*>(created.get());
    fill(reinterpret_cast<float*>(list->data), 3 * static_cast<std::int64_t>(list->length), startSeed,
         scale);
    return created.release();
}

// int(random.random() * 100): 0..99, from the interpreter's shared generator.
PyObject* pyRandomizeNodeSeed(PyObject* node, PyObject*) {
    kv::Ref drawn = kv::Ref::steal(PyObject_CallMethodNoArgs(randomModule.get(), randomName.get()));
    if (!drawn) return nullptr;
    kv::Ref scaled = kv::Ref::steal(PyNumber_Multiply(drawn.get(), hundred.get()));
    if (!scaled) return nullptr;
    kv::Ref value = kv::Ref::steal(PyNumber_Long(scaled.get()));
    if (!value || PyObject_SetAttr(node, nodeSeedName.get(), value.get()) < 0) return nullptr;
    return kv::newNone();
}

// Through the node's attribute, so a subclass's own randomizeNodeSeed is the one that runs.
PyObject* pySetup(PyObject* node, PyObject*) {
    return PyObject_CallMethodNoArgs(node, randomizeNodeSeedName.get());
}

PyObject* pyDuplicate(PyObject* node, PyObject*) {
    return PyObject_CallMethodNoArgs(node, randomizeNodeSeedName.get());
}

PyObject* pyCreate(PyObject* node, PyObject*) {
    bool list;
    if (!createsList(node, list) || !kv::newInput(node, "Integer", "Seed", "seed")) return nullptr;
    if (list && !kv::newInput(node, "Integer", "Count", "count", {{"value", 5}, {"minValue", 0}}))
        return nullptr;
    if (!kv::newInput(node, "Float", "Scale", "scale", {{"value", 2.0}})) return nullptr;
    kv::Ref output = list ? kv::newOutput(node, "Vector List", "Vectors", "randomTriples")
                          : kv::newOutput(node, "Vector", "Vector", "randomTriple");
    return output ? kv::newNone() : nullptr;
}

PyObject* pyDraw(PyObject* node, PyObject* layout) {
    kv::Ref row = kv::subLayout(layout, "row", {{"align", true}});
    if (!row || !kv::drawProperty(row.get(), node, nodeSeedName.get(), {{"text", "Node Seed"}}) ||
        !kv::drawProperty(row.get(), node, createListName.get(), {{"text", ""}, {"icon", "LINENUMBERS_ON"}}))
        return nullptr;
    return kv::newNone();
}

// One line, chosen when the program reads it.
PyObject* nextLine(PyObject* node, int& step) {
    if (step++ != 0) return nullptr;
    bool list;
    if (!createsList(node, list)) return nullptr;
    return Py_NewRef(list ? listLine.get() : singleLine.get());
}

PyObject* pyGetExecutionCode(PyObject* node, PyObject*) { return kv::lazyLines(node, nextLine); }

PyMethodDef nodeMethods[] = {
    {"setup", kv::method<pySetup>(), METH_NOARGS, nullptr},
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<pyDraw>(), METH_O, nullptr},
    {"getExecutionCode", kv::method<pyGetExecutionCode>(), METH_NOARGS, nullptr},
    {"calcRandomTriples", kv::method<pyCalcRandomTriples>(), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"duplicate", kv::method<pyDuplicate>(), METH_O, nullptr},
    {"randomizeNodeSeed", kv::method<pyRandomizeNodeSeed>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (!kv::makeConstants({&nodeSeedName, &createListName, &randomizeNodeSeedName, &randomName,
                            &listLine, &singleLine, &zero, &largest, &seedFactor, &nodeSeedFactor,
                            &hundred}))
        return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling randomValues(random::kModule);
    if (!vectorLists.bind(coreLists, "Vector3DList") ||
        !randomValues.function("uniformRandomScalar", uniformRandomScalar))
        return false;
    if (!kv::makeConstants({&randomModule})) return false;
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
