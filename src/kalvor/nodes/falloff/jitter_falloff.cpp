/*
 * Gives each element a one-dimensional noise value, scaled by an amplitude and shifted by an
 * offset, and defines the node that builds such a falloff. The node's execute folds speed into
 * evolution with Python arithmetic and calls the class with the six remaining values. initialise
 * then folds the seed into evolution as well, so evaluate needs only one addition to find its
 * sample position. The noise function comes from another module, and startUp must fetch it before
 * the type is published.
 */
#include "kalvor/nodes/falloff/jitter_falloff.hpp"

#include "kalvor/algorithms/value_noise.hpp"
#include "kit/kit.hpp"

#include <algorithm>

namespace kalvor::jitter_falloff {
namespace {

using falloff_core::BaseFalloffObject;

PyTypeObject jitterFalloffType =
    kv::makeType(kv::qualified<kModule, "JitterFalloff">, sizeof(JitterFalloffObject));
falloff_core::LeafClass leaf;
// Null until startUp binds it. evaluate calls it without a check, so a failed lookup has to stop
// the module from loading.
value_noise::ValueNoise1D* valueNoise1D = nullptr;

kv::Constant all{kv::intern<"All">};
kv::Constant zero{[] { return PyLong_FromLong(0); }};
kv::Constant ten{[] { return PyLong_FromLong(10); }};

JitterFalloffObject* self(PyObject* object) { return reinterpret_cast<JitterFalloffObject*>(object); }

double evaluate(BaseFalloffObject* falloff, void*, std::int64_t index) {
    const JitterFalloffObject* jitter = reinterpret_cast<JitterFalloffObject*>(falloff);
    // Index 2 with seed 1 and evolution 0.5 samples at 268254 + 3413123.5 = 3681377.5. The product
    // wraps as an integer before the conversion to double, so a huge index cannot cause signed
    // overflow.
    double x = static_cast<double>(samplePoint(index)) + jitter->evolution;
    return valueNoise1D(x, jitter->persistance, jitter->octaves) * jitter->amplitude + jitter->offset;
}

// Fields start at zero, so a subclass that skips the constructor evaluates to 0.0.
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* object = leaf.allocate(type, args, kwargs);
    if (object == nullptr) return nullptr;
    JitterFalloffObject* falloff = self(object);
    // The zero amplitude and offset make the result 0.0; the zero octaves keep the count inside
    // the range that initialise enforces.
    falloff->evolution = falloff->offset = falloff->amplitude = falloff->persistance = 0.0;
    falloff->octaves = 0;
    return object;
}

constexpr kv::Signature<6> signature{
    "JitterFalloff", {"seed", "evolution", "offset", "amplitude", "octaves", "persistance"}, 6};

int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    if (!falloff_core::refuseSealed(object)) return -1;
    std::array<PyObject*, 6> bound;
    double seed, evolution, offset, amplitude, persistance;
    int octaves;
    // All six conversions finish before the first field is written, so a failure leaves the object
    // unchanged and unsealed.
    if (!signature.bind(args, kwargs, bound) || !kv::toDouble(bound[0], seed) ||
        !kv::toDouble(bound[1], evolution) || !kv::toDouble(bound[2], offset) ||
        !kv::toDouble(bound[3], amplitude) || !kv::toInt32(bound[4], octaves) ||
        !kv::toDouble(bound[5], persistance))
        return -1;
    JitterFalloffObject* falloff = self(object);
    // Seed and evolution share one axis: raising the seed by 1 equals raising evolution by
    // 3413123. The seed is read as a double, so fractional seeds move the sample point too.
    falloff->evolution = seed * kSeedSpacing + evolution;
    falloff->offset = offset;
    falloff->amplitude = amplitude;
    falloff->persistance = persistance;
    // Out-of-range counts are corrected rather than refused: -3 becomes 0, and 250 becomes the
    // maximum. This also bounds the work done for each element.
    falloff->octaves = std::clamp(octaves, 0, value_noise::kMaxOctaves);
    // Amplitude and offset are free, so the strength may leave [0, 1] and must not be marked as
    // clamped.
    falloff->base.base.clamped = 0;
    Py_SETREF(falloff->base.dataType, Py_NewRef(all.get()));
    falloff_core::seal(object);
    return 0;
}

// The node: seven inputs, one "Falloff" output.
PyObject* pyCreate(PyObject* node, PyObject*) {
    if (!kv::newInput(node, "Integer", "Seed", "seed") ||
        !kv::newInput(node, "Float", "Evolution", "evolution") ||
        !kv::newInput(node, "Float", "Speed", "speed", {{"value", 1}, {"minValue", 0}}) ||
        !kv::newInput(node, "Float", "Offset", "offset", {{"value", 0.5}}) ||
        !kv::newInput(node, "Float", "Amplitude", "amplitude", {{"value", 0.5}}) ||
        !kv::newInput(node, "Integer", "Octaves", "octaves", {{"value", 2}}) ||
        !kv::newInput(node, "Float", "Persistance", "persistance", {{"value", 0.3}}) ||
        !kv::newOutput(node, "Falloff", "Falloff", "falloff"))
        return nullptr;
    return kv::newNone();
}

constexpr kv::Signature<7> executeSignature{
    "execute", {"seed", "evolution", "speed", "offset", "amplitude", "octaves", "persistance"}, 7};

// The evolution scaled by max(speed, 0) / 10 in the interpreter's arithmetic, as the node's
// Python body would compute it: a NaN speed passes, an integer speed divides truly.
PyObject* pyExecute(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 7> a;
    if (!executeSignature.bind(args, nargs, kwnames, a)) return nullptr;
    // Asking whether 0 > speed, rather than speed > 0, is what lets NaN through, since a
    // comparison with NaN is false.
    int negative = PyObject_RichCompareBool(zero.get(), a[2], Py_GT);
    if (negative < 0) return nullptr;
    // Speed 5 gives the factor 0.5, so evolution 3 becomes 1.5; speed -2 gives 0.0 and freezes the
    // evolution at zero. The seed is not scaled.
    kv::Ref factor = kv::Ref::steal(PyNumber_TrueDivide(negative ? zero.get() : a[2], ten.get()));
    if (!factor) return nullptr;
    kv::Ref evolution = kv::Ref::steal(PyNumber_Multiply(a[1], factor.get()));
    if (!evolution) return nullptr;
    // a[2], the speed, is left out because it is already in evolution. The remaining order must
    // match the constructor's signature.
    return PyObject_CallFunctionObjArgs(kv::asObject(&jitterFalloffType), a[0], evolution.get(), a[3],
                                        a[4], a[5], a[6], nullptr);
}

PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"execute", kv::method<pyExecute>(), METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<executeSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    jitterFalloffType.tp_doc = kv::classDoc<signature>;
    if (!kv::makeConstants({&all, &zero, &ten})) return false;
    kv::Sibling falloffCore(falloff_core::kModule);
    if (!leaf.define(falloffCore, jitterFalloffType, evaluate, kv::slot<construct>(), kv::slot<initialise>()))
        return false;
    kv::Sibling valueNoise(value_noise::kModule);
    if (!valueNoise.function("valueNoise1D", valueNoise1D)) return false;
    if (!kv::publishType(module, &jitterFalloffType, "JitterFalloff", &leaf.table)) return false;
    return kv::publishNodeClass(module, {.name = "JitterFalloffNode",
                                         .label = "Jitter Falloff",
                                         .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::jitter_falloff

KV_MODULE(jitter_falloff, kalvor::jitter_falloff)
