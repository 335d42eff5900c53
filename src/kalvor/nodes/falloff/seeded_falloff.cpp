/*
 * Gives each element a repeatable random strength between two bounds, and offers this as a node.
 * The seed is handled in stages: pyExecute reduces the node's integer to the constructor's range,
 * initialise mixes it once and stores the result, and evaluate adds the element's index before
 * calling the random source. startUp must fetch that source before the type is published, since
 * evaluate calls it unchecked.
 */
#include "kalvor/nodes/falloff/seeded_falloff.hpp"

#include "kalvor/algorithms/random.hpp"
#include "kit/kit.hpp"

namespace kalvor::seeded_falloff {
namespace {

using falloff_core::BaseFalloffObject;

PyTypeObject seededFalloffType =
    kv::makeType(kv::qualified<kModule, "SeededFalloff">, sizeof(SeededFalloffObject));
falloff_core::LeafClass leaf;
random::UniformRandomScalar* uniformRandomScalar = nullptr;

kv::Constant all{kv::intern<"All">};
// Held as a Python integer because pyExecute applies Python's own remainder, which also handles
// seeds wider than 64 bits.
kv::Constant modulus{[] { return PyLong_FromLongLong(kSeedModulus); }};

SeededFalloffObject* self(PyObject* object) { return reinterpret_cast<SeededFalloffObject*>(object); }

double evaluate(BaseFalloffObject* falloff, void*, std::int64_t index) {
    const SeededFalloffObject* seeded = reinterpret_cast<SeededFalloffObject*>(falloff);
    // Neighbouring elements use consecutive seeds: a falloff built with seed 1 stores 534523, so
    // element 0 draws with 534523 and element 1 with 534524. The element pointer is not used, so
    // the result depends on index, seed and bounds alone.
    return uniformRandomScalar(elementSeed(seeded->seed, index), seeded->minValue, seeded->maxValue);
}

// Fields start at zero, so a subclass that skips the constructor evaluates with the bounds 0 and 0.
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* object = leaf.allocate(type, args, kwargs);
    if (object == nullptr) return nullptr;
    SeededFalloffObject* falloff = self(object);
    falloff->seed = 0;
    falloff->minValue = falloff->maxValue = 0.0;
    return object;
}

// Written as comparisons, not min/max, so that a NaN bound decides as the comparisons do.
bool isClamped(double minValue, double maxValue) {
    // The bounds may come in either order: 0.8 and 0.2 give low 0.2 and high 0.8, which counts as
    // clamped, while 0 and 1.5 does not.
    double low = maxValue < minValue ? maxValue : minValue;
    double high = maxValue > minValue ? maxValue : minValue;
    return low >= 0 && high >= low && high <= 1;
}

constexpr kv::Signature<3> signature{"SeededFalloff", {"seed", "minValue", "maxValue"}, 3};

int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    if (!falloff_core::refuseSealed(object)) return -1;
    std::array<PyObject*, 3> bound;
    int seed;
    double minValue, maxValue;
    // All three conversions go to locals, so a failure leaves the object unchanged.
    if (!signature.bind(args, kwargs, bound) || !kv::toInt32(bound[0], seed) ||
        !kv::toDouble(bound[1], minValue) || !kv::toDouble(bound[2], maxValue))
        return -1;
    SeededFalloffObject* falloff = self(object);
    falloff->minValue = minValue;
    falloff->maxValue = maxValue;
    // Seed 5000 shows both steps: 5000 * 534523 = 2672615000 wraps to -1622352296, and adding the
    // modulus gives 525131351.
    falloff->seed = mixSeed(seed);
    Py_SETREF(falloff->base.dataType, Py_NewRef(all.get()));
    falloff->base.base.clamped = isClamped(minValue, maxValue);
    falloff_core::seal(object);
    return 0;
}

// The node: a seed and two bounds in, one "Falloff" out.
PyObject* pyCreate(PyObject* node, PyObject*) {
    if (!kv::newInput(node, "Integer", "Seed", "seed")) return nullptr;
    // The socket is kept in a Ref because setRange still needs it after creation. The range
    // applies to the node's input; the constructor takes bounds outside 0 to 1, which is why it
    // calls isClamped.
    kv::Ref low = kv::newInput(node, "Float", "Min", "minValue", {{"value", 0}});
    if (!low || !kv::setRange(low.get(), 0, 1)) return nullptr;
    kv::Ref high = kv::newInput(node, "Float", "Max", "maxValue", {{"value", 1}});
    if (!high || !kv::setRange(high.get(), 0, 1)) return nullptr;
    if (!kv::newOutput(node, "Falloff", "Falloff", "falloff")) return nullptr;
    return kv::newNone();
}

constexpr kv::Signature<3> executeSignature{"execute", {"seed", "minValue", "maxValue"}, 3};

// The interpreter's floored remainder brings any integer seed into the constructor's range.
PyObject* pyExecute(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> a;
    if (!executeSignature.bind(args, nargs, kwnames, a)) return nullptr;
    // A seed of -1 becomes 2147483646 and 2147483647 becomes 0, so an integer result fits the
    // 32-bit conversion in initialise.
    kv::Ref seed = kv::Ref::steal(PyNumber_Remainder(a[0], modulus.get()));
    if (!seed) return nullptr;
    // Calling the type runs construct and initialise, so the bounds are converted and checked
    // there. The closing nullptr ends the variable argument list.
    return PyObject_CallFunctionObjArgs(kv::asObject(&seededFalloffType), seed.get(), a[1], a[2],
                                        nullptr);
}

PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"execute", kv::method<pyExecute>(), METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<executeSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    seededFalloffType.tp_doc = kv::classDoc<signature>;
    // Both constants must exist before use: initialise takes a reference to one and pyExecute
    // divides by the other.
    if (!kv::makeConstants({&all, &modulus})) return false;
    kv::Sibling falloffCore(falloff_core::kModule);
    if (!leaf.define(falloffCore, seededFalloffType, evaluate, kv::slot<construct>(), kv::slot<initialise>()))
        return false;
    kv::Sibling randomSource(random::kModule);
    if (!randomSource.function("uniformRandomScalar", uniformRandomScalar)) return false;
    if (!kv::publishType(module, &seededFalloffType, "SeededFalloff", &leaf.table)) return false;
    return kv::publishNodeClass(module, {.name = "SeededFalloffNode",
                                         .label = "Seeded Falloff",
                                         .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::seeded_falloff

KV_MODULE(seeded_falloff, kalvor::seeded_falloff)
