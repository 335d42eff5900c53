/*
 * Gives every element the same stored strength, and offers this as a node. Control runs from the
 * node's pyExecute through a call of the type into construct and initialise, which store the
 * number and seal the object; evaluate then just returns it. startUp creates the constant and
 * defines the class on the shared falloff base before it publishes the type and node.
 */
#include "kalvor/nodes/falloff/uniform_falloff.hpp"

#include "kit/kit.hpp"

namespace kalvor::uniform_falloff {
namespace {

using falloff_core::BaseFalloffObject;

PyTypeObject uniformFalloffType =
    kv::makeType(kv::qualified<kModule, "UniformFalloff">, sizeof(UniformFalloffObject));
falloff_core::LeafClass leaf;

kv::Constant all{kv::intern<"All">};

UniformFalloffObject* self(PyObject* object) { return reinterpret_cast<UniformFalloffObject*>(object); }

double evaluate(BaseFalloffObject* falloff, void*, std::int64_t) {
    // Neither the element nor its index is read, which is why initialise can set the data type to
    // "All".
    return reinterpret_cast<UniformFalloffObject*>(falloff)->value;
}

PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* object = leaf.allocate(type, args, kwargs);
    if (object == nullptr) return nullptr;
    // Gives the field a defined value, so an object whose initialise never ran evaluates to 0.
    self(object)->value = 0.0;
    return object;
}

constexpr kv::Signature<1> signature{"UniformFalloff", {"value"}, 1};

int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    if (!falloff_core::refuseSealed(object)) return -1;
    std::array<PyObject*, 1> bound;
    double value;
    // The number is converted into a local before the object is touched, so a failed call changes
    // nothing.
    if (!signature.bind(args, kwargs, bound) || !kv::toDouble(bound[0], value)) return -1;
    UniformFalloffObject* falloff = self(object);
    falloff->value = value;
    // The value is stored as given and not cut to the range: 0.5 sets the flag, while 1.5 clears
    // it and is still returned as 1.5. A NaN fails both comparisons and clears it too.
    falloff->base.base.clamped = value >= 0.0 && value <= 1.0;
    Py_SETREF(falloff->base.dataType, Py_NewRef(all.get()));
    // From here refuseSealed turns away a repeated initialisation, so the flag and the value
    // cannot drift apart through a second call.
    falloff_core::seal(object);
    return 0;
}

// The node: one "Strength" input, one "Falloff" output.
PyObject* pyCreate(PyObject* node, PyObject*) {
    if (!kv::newInput(node, "Float", "Strength", "strength") ||
        !kv::newOutput(node, "Falloff", "Falloff", "falloff"))
        return nullptr;
    return kv::newNone();
}

constexpr kv::Signature<1> executeSignature{"execute", {"strength"}, 1};

PyObject* pyExecute(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 1> bound;
    if (!executeSignature.bind(args, nargs, kwnames, bound)) return nullptr;
    // The argument is passed on unconverted; initialise turns it into a double and reports a bad
    // one, and its failure comes back as a null result.
    return PyObject_CallOneArg(kv::asObject(&uniformFalloffType), bound[0]);
}

PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"execute", kv::method<pyExecute>(), METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<executeSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    uniformFalloffType.tp_doc = kv::classDoc<signature>;
    // The constant has to exist before the first falloff is built, because initialise takes a new
    // reference to it.
    if (!kv::makeConstants({&all})) return false;
    kv::Sibling falloffCore(falloff_core::kModule);
    if (!leaf.define(falloffCore, uniformFalloffType, evaluate, kv::slot<construct>(),
                     kv::slot<initialise>()))
        return false;
    if (!kv::publishType(module, &uniformFalloffType, "UniformFalloff", &leaf.table)) return false;
    return kv::publishNodeClass(module, {.name = "UniformFalloffNode",
                                         .label = "Uniform Falloff",
                                         .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::uniform_falloff

KV_MODULE(uniform_falloff, kalvor::uniform_falloff)
