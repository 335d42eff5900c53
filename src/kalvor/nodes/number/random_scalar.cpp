#include "kalvor/nodes/number/random_scalar.hpp"

#include "kalvor/algorithms/random.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kit/kit.hpp"

namespace kalvor::random_scalar {
namespace {

core_lists::ListClass<double> doubleLists;
random::UniformRandomScalar* uniformRandomScalar = nullptr;

kv::Constant nodeSeedName{kv::intern<"nodeSeed">};
kv::Constant createListName{kv::intern<"createList">};
kv::Constant randomizeName{kv::intern<"randomizeNodeSeed">};
kv::Constant randomName{kv::intern<"random">};
kv::Constant listLine{kv::intern<"numbers = self.calcRandomScalars(seed, count, minValue, maxValue)">};
kv::Constant singleLine{kv::intern<"number = algorithms.random.uniformRandomScalarWithTwoSeeds("
                                   "seed, self.nodeSeed, minValue, maxValue)">};
kv::Constant zero{[] { return PyLong_FromLong(0); }};
kv::Constant hundred{[] { return PyLong_FromLong(100); }};
kv::Constant maxCount{[] { return PyLong_FromLong(kMaxCount); }};
kv::Constant seedFactor{[] { return PyLong_FromLong(kSeedFactor); }};
kv::Constant nodeSeedFactor{[] { return PyLong_FromLong(kNodeSeedFactor); }};
kv::Constant seedModulus{[] { return PyLong_FromLong(kSeedModulus); }};
// The interpreter's own module, imported with the module body.
kv::Constant randomModule{[] { return PyImport_ImportModule("random"); }};

bool readCreateList(PyObject* node, bool& out) {
    kv::Ref value = kv::Ref::steal(PyObject_GetAttr(node, createListName.get()));
    return value && kv::toTruth(value.get(), out);
}

// The node's own randomizeNodeSeed, looked up on it, so a subclass's override runs.
PyObject* callRandomize(PyObject* node) {
    kv::Ref done = kv::Ref::steal(PyObject_CallMethodNoArgs(node, randomizeName.get()));
    return done ? kv::newNone() : nullptr;
}

PyObject* pySetup(PyObject* node, PyObject*) { return callRandomize(node); }

PyObject* pyDuplicate(PyObject* node, PyObject*) { return callRandomize(node); }

// int(random.random() * 100): truncated toward zero, 0 to 99.
PyObject* pyRandomizeNodeSeed(PyObject* node, PyObject*) {
    kv::Ref draw = kv::Ref::steal(PyObject_CallMethodNoArgs(randomModule.get(), randomName.get()));
    if (!draw) return nullptr;
    kv::Ref scaled = kv::Ref::steal(PyNumber_Multiply(draw.get(), hundred.get()));
    if (!scaled) return nullptr;
    kv::Ref seed = kv::Ref::steal(PyNumber_Long(scaled.get()));
    if (!seed || PyObject_SetAttr(node, nodeSeedName.get(), seed.get()) < 0) return nullptr;
    return kv::newNone();
}

PyObject* pyCreate(PyObject* node, PyObject*) {
    bool createList;
    if (!readCreateList(node, createList)) return nullptr;
    if (!kv::newInput(node, "Integer", "Seed", "seed")) return nullptr;
    if (createList && !kv::newInput(node, "Integer", "Count", "count", {{"value", 5}, {"minValue", 0}}))
        return nullptr;
    if (!kv::newInput(node, "Float", "Min", "minValue", {{"value", 0.0}}) ||
        !kv::newInput(node, "Float", "Max", "maxValue", {{"value", 1.0}}))
        return nullptr;
    kv::Ref output = createList ? kv::newOutput(node, "Float List", "Numbers", "numbers")
                                : kv::newOutput(node, "Float", "Number", "number");
    return output ? kv::newNone() : nullptr;
}

PyObject* pyDraw(PyObject* node, PyObject* layout) {
    kv::Ref row = kv::subLayout(layout, "row", {{"align", true}});
    if (!row || !kv::drawProperty(row.get(), node, nodeSeedName.get(), {{"text", "Node Seed"}}) ||
        !kv::drawProperty(row.get(), node, createListName.get(), {{"text", ""}, {"icon", "LINENUMBERS_ON"}}))
        return nullptr;
    return kv::newNone();
}

// One line, chosen by createList when the program first asks for it.
PyObject* nextLine(PyObject* node, int& step) {
    if (step++ != 0) return nullptr;
    bool createList;
    if (!readCreateList(node, createList)) return nullptr;
    return Py_NewRef(createList ? listLine.get() : singleLine.get());
}

PyObject* pyGetExecutionCode(PyObject* node, PyObject*) { return kv::lazyLines(node, nextLine); }

// A seed that is no number would be repeated as a sequence (a list seed: a huge list) before the
// sum refuses it.
bool checkNumber(PyObject* value, const char* name) {
    if (PyNumber_Check(value)) return true;
    PyErr_Format(PyExc_TypeError, "%s must be a number, not %.200s", name, Py_TYPE(value)->tp_name);
    return false;
}

// min(max(count, 0), kMaxCount), compared as the interpreter's integers: counts of any size.
bool clampedCount(PyObject* count, int& out) {
    int negative = PyObject_RichCompareBool(zero.get(), count, Py_GT);
    if (negative < 0) return false;
    PyObject* clamped = negative ? zero.get() : count;
    int tooMany = PyObject_RichCompareBool(maxCount.get(), clamped, Py_LT);
    if (tooMany < 0) return false;
    return kv::toInt32(tooMany ? maxCount.get() : clamped, out);
}

// (seed × kSeedFactor + nodeSeed × kNodeSeedFactor) mod kSeedModulus in the interpreter's exact
// integers, with nodeSeed read from the node now.
bool startSeedOf(PyObject* node, PyObject* seed, int& out) {
    if (!checkNumber(seed, "seed")) return false;
    kv::Ref seedTerm = kv::Ref::steal(PyNumber_Multiply(seed, seedFactor.get()));
    if (!seedTerm) return false;
    kv::Ref nodeSeed = kv::Ref::steal(PyObject_GetAttr(node, nodeSeedName.get()));
    if (!nodeSeed || !checkNumber(nodeSeed.get(), "nodeSeed")) return false;
    kv::Ref nodeSeedTerm = kv::Ref::steal(PyNumber_Multiply(nodeSeed.get(), nodeSeedFactor.get()));
    if (!nodeSeedTerm) return false;
    kv::Ref sum = kv::Ref::steal(PyNumber_Add(seedTerm.get(), nodeSeedTerm.get()));
    if (!sum) return false;
    kv::Ref remainder = kv::Ref::steal(PyNumber_Remainder(sum.get(), seedModulus.get()));
    return remainder && kv::toInt32(remainder.get(), out);
}

constexpr kv::Signature<4> calcSignature{"calcRandomScalars",
                                         {"seed", "count", "minValue", "maxValue"}, 4};

PyObject* pyCalcRandomScalars(PyObject* node, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
    std::array<PyObject*, 4> a;
    double minValue, maxValue;
    int length, startSeed;
    if (!calcSignature.bind(args, nargs, kwnames, a) || !kv::toDouble(a[2], minValue) ||
        !kv::toDouble(a[3], maxValue) || !clampedCount(a[1], length) ||
        !startSeedOf(node, a[0], startSeed))
        return nullptr;
    core_lists::DoubleList* list = doubleLists.create(length);
    if (list == nullptr) return nullptr;
    // No Python code runs from here on: the new list is ours alone.
    for (Py_ssize_t i = 0; i < list->length; ++i) {
        int seed = elementSeed(startSeed, static_cast<int>(i));
        list->data[i] = uniformRandomScalar(seed, minValue, maxValue);
    }
    return list->object();
}

PyMethodDef nodeMethods[] = {
    {"setup", kv::method<pySetup>(), METH_NOARGS, nullptr},
    {"duplicate", kv::method<pyDuplicate>(), METH_O, nullptr},
    {"randomizeNodeSeed", kv::method<pyRandomizeNodeSeed>(), METH_NOARGS, nullptr},
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<pyDraw>(), METH_O, nullptr},
    {"getExecutionCode", kv::method<pyGetExecutionCode>(), METH_NOARGS, nullptr},
    {"calcRandomScalars", kv::method<pyCalcRandomScalars>(), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (!kv::makeConstants({&nodeSeedName, &createListName, &randomizeName, &randomName, &listLine,
                            &singleLine, &zero, &hundred, &maxCount, &seedFactor, &nodeSeedFactor,
                            &seedModulus}))
        return false;
    kv::Sibling coreLists(core_lists::kModule);
    if (!doubleLists.bind(coreLists, "DoubleList")) return false;
    kv::Sibling randomSource(random::kModule);
    if (!randomSource.function("uniformRandomScalar", uniformRandomScalar)) return false;
    kv::Ref bpy = kv::Ref::steal(PyImport_ImportModule("bpy"));
    if (!bpy || !randomModule.make()) return false;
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
