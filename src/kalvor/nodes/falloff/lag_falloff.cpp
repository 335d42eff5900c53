#include "kalvor/nodes/falloff/lag_falloff.hpp"

#include "kalvor/nodes/falloff/falloff_node.hpp"
#include "kit/kit.hpp"

namespace kalvor::lag_falloff {
namespace {

using falloff_core::BaseFalloffObject;

PyTypeObject lagFalloffType = kv::makeType(kv::qualified<kModule, "LagFalloff">, sizeof(LagFalloffObject));
falloff_core::LeafClass leaf;

kv::Constant all{kv::intern<"All">};

LagFalloffObject* self(PyObject* object) { return reinterpret_cast<LagFalloffObject*>(object); }

// A duration of 0 or below never reaches the division: the rise becomes a step. The division is
// taken only below the duration (at it the ratio is 1 anyway), so an infinite t against an infinite
// duration gives 1.0 rather than NaN and the result stays in [0, 1].
double evaluate(BaseFalloffObject* falloff, void*, std::int64_t index) {
    auto* lag = reinterpret_cast<LagFalloffObject*>(falloff);
    double t = lag->frame - static_cast<double>(index) * lag->delay;
    if (t <= 0.0) return 0.0;
    if (t < lag->duration) return t / lag->duration;
    return 1.0;  // at or past the duration, or t not a number
}

PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* object = leaf.allocate(type, args, kwargs);
    if (object == nullptr) return nullptr;
    LagFalloffObject* falloff = self(object);
    falloff->frame = falloff->duration = falloff->delay = 0.0;
    return object;
}

constexpr kv::Signature<3> signature{"LagFalloff", {"frame", "duration", "delay"}, 3};

int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    if (!falloff_core::refuseSealed(object)) return -1;
    std::array<PyObject*, 3> bound;
    double frame, duration, delay;
    if (!signature.bind(args, kwargs, bound) || !kv::toDouble(bound[0], frame) ||
        !kv::toDouble(bound[1], duration) || !kv::toDouble(bound[2], delay))
        return -1;
    LagFalloffObject* falloff = self(object);
    falloff->frame = frame;
    falloff->duration = duration;
    falloff->delay = delay;
    falloff->base.base.clamped = 1;
    Py_SETREF(falloff->base.dataType, Py_NewRef(all.get()));
    falloff_core::seal(object);
    return 0;
}

// The node: frame, duration and delay in, the falloff out.
PyObject* pyCreate(PyObject* node, PyObject*) {
    if (!kv::newInput(node, "Float", "Frame", "frame") ||
        !kv::newInput(node, "Float", "Duration", "duration", {{"value", 20}}) ||
        !kv::newInput(node, "Float", "Delay", "delay", {{"value", 5}}) ||
        !kv::newOutput(node, "Falloff", "Falloff", "falloff"))
        return nullptr;
    return kv::newNone();
}

constexpr kv::Signature<3> executeSignature{"execute", {"frame", "duration", "delay"}, 3};
const PyMethodDef* const nodeMethods =
    falloff_node::nodeMethods<pyCreate, &lagFalloffType, executeSignature>;

bool startUp(PyObject* module) {
    lagFalloffType.tp_doc = kv::classDoc<signature>;
    if (!kv::makeConstants({&all})) return false;
    kv::Sibling falloffCore(falloff_core::kModule);
    if (!leaf.define(falloffCore, lagFalloffType, evaluate, kv::slot<construct>(), kv::slot<initialise>()))
        return false;
    if (!kv::publishType(module, &lagFalloffType, "LagFalloff", &leaf.table)) return false;
    return kv::publishNodeClass(module, {.name = "LagFalloffNode",
                                         .label = "Lag Falloff",
                                         .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::lag_falloff

KV_MODULE(lag_falloff, kalvor::lag_falloff)
