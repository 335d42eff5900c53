/*
 * Maps the strength of a child falloff linearly onto a new range, and offers this as a node.
 * initialise checks and keeps the child and works out the width of the range once. evaluate does
 * not call the child itself: it finds the child's strength in dependencyResults, the child being
 * the single dependency that startUp registers in the type's table.
 */
#include "kalvor/nodes/falloff/reshape_falloff.hpp"

#include "kalvor/nodes/falloff/falloff_node.hpp"
#include "kit/kit.hpp"

namespace kalvor::reshape_falloff {
namespace {

using falloff_core::CompoundFalloffObject;
using falloff_core::FalloffObject;

// The object owns a reference to another Python object, so the type takes part in garbage
// collection, which can then find cycles through the child.
PyTypeObject reshapeFalloffType =
    kv::makeType(kv::qualified<kModule, "ReshapeFalloff">, sizeof(ReshapeFalloffObject),
                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
falloff_node::CompoundClass compoundClass;

ReshapeFalloffObject* self(PyObject* object) { return reinterpret_cast<ReshapeFalloffObject*>(object); }

double evaluate(CompoundFalloffObject* compound, double* dependencyResults) {
    auto* reshape = reinterpret_cast<ReshapeFalloffObject*>(compound);
    // With bounds 0.2 and 0.8 the factor is 0.6, and a child strength of 0.25 gives 0.25 * 0.6 +
    // 0.2 = 0.35. Nothing is cut off here, so a child strength outside [0, 1] lands outside the
    // bounds.
    return dependencyResults[0] * reshape->factor + reshape->outputMin;
}

PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* object = compoundClass.allocate(type, args, kwargs);
    if (object == nullptr) return nullptr;
    ReshapeFalloffObject* falloff = self(object);
    // The null marks a child not yet set, which initialise relies on when it replaces the field.
    falloff->falloff = nullptr;
    falloff->outputMin = falloff->outputMax = falloff->factor = 0.0;
    return object;
}

// A reversed range keeps a clamped child clamped. Both bounds must lie in [0, 1]: that is the
// chain 0 <= low <= high <= 1 for numbers, and a NaN bound (which would make every result NaN)
// fails it.
bool inUnitRange(double x) { return x >= 0.0 && x <= 1.0; }

// Bounds 1 and 0 pass, since they merely invert the child, while 0 and 2 fail. The child must be
// clamped as well, because a strength of 3 would leave even the range 0 to 1.
bool staysClamped(bool childClamped, double outMin, double outMax) {
    return childClamped && inUnitRange(outMin) && inUnitRange(outMax);
}

constexpr kv::Signature<3> signature{"ReshapeFalloff", {"falloff", "outMin", "outMax"}, 3};

int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    if (!falloff_core::refuseSealed(object)) return -1;
    std::array<PyObject*, 3> bound;
    double outMin, outMax;
    if (!signature.bind(args, kwargs, bound) || !kv::toDouble(bound[1], outMin) ||
        !kv::toDouble(bound[2], outMax))
        return -1;
    PyObject* child = bound[0];
    // This comes before the first write to the object, and the cast to FalloffObject further down
    // depends on it.
    if (!compoundClass.checkFalloff("falloff", child)) return -1;
    ReshapeFalloffObject* falloff = self(object);
    // The X form accepts the null left by construct. The new reference is stored before an old one
    // is released.
    Py_XSETREF(falloff->falloff, Py_NewRef(child));
    falloff->outputMin = outMin;
    falloff->outputMax = outMax;
    falloff->factor = outMax - outMin;
    falloff->base.base.clamped =
        staysClamped(reinterpret_cast<FalloffObject*>(child)->clamped != 0, outMin, outMax);
    // Sealing comes last, once factor and the clamped flag agree with the bounds they are derived
    // from.
    falloff_core::seal(object);
    return 0;
}

using References =
    falloff_node::HeldReferences<ReshapeFalloffObject, &compoundClass.baseType,
                                 &ReshapeFalloffObject::falloff>;

// The node: a falloff and the new range in, the reshaped falloff out.
PyObject* pyCreate(PyObject* node, PyObject*) {
    // The defaults 0 and 1 give a factor of 1 and an offset of 0, so a fresh node passes the
    // child's strength through unchanged.
    if (!kv::newInput(node, "Falloff", "Falloff", "inFalloff") ||
        !kv::newInput(node, "Float", "New Min", "outputMin", {{"value", 0}}) ||
        !kv::newInput(node, "Float", "New Max", "outputMax", {{"value", 1}}) ||
        !kv::newOutput(node, "Falloff", "Falloff", "outFalloff"))
        return nullptr;
    return kv::newNone();
}

constexpr kv::Signature<3> executeSignature{"execute", {"falloff", "outputMin", "outputMax"}, 3};
const PyMethodDef* const nodeMethods =
    falloff_node::nodeMethods<pyCreate, &reshapeFalloffType, executeSignature>;

bool startUp(PyObject* module) {
    reshapeFalloffType.tp_doc = kv::classDoc<signature>;
    kv::Sibling falloffCore(falloff_core::kModule);
    if (!compoundClass.define(falloffCore, reshapeFalloffType, kv::slot<construct>(), kv::slot<initialise>()))
        return false;
    // A compound class gets its evaluation functions here rather than through define, and both
    // must be in the table before publishType hands it on.
    compoundClass.table.getDependencies =
        falloff_node::singleDependency<ReshapeFalloffObject, &ReshapeFalloffObject::falloff>;
    compoundClass.table.evaluate = evaluate;
    References::install(reshapeFalloffType);
    if (!kv::publishType(module, &reshapeFalloffType, "ReshapeFalloff", &compoundClass.table))
        return false;
    return kv::publishNodeClass(module, {.name = "ReshapeFalloffNode",
                                         .label = "Reshape Falloff",
                                         .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::reshape_falloff

KV_MODULE(reshape_falloff, kalvor::reshape_falloff)
