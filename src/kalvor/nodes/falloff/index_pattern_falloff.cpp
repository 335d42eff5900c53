/*
 * Builds a falloff whose strength depends only on whether an element's index divides evenly by a
 * step, and the node that creates it. The node's execute passes its three inputs by position to
 * the class; construct gives the new object a harmless state, then initialise converts the
 * arguments, stores them and seals the object. After that evaluate only reads those fields.
 * startUp must make the constants first, because the enum property and the constructor both use
 * them.
 */
#include "kalvor/nodes/falloff/index_pattern_falloff.hpp"

#include "kalvor/nodes/falloff/falloff_node.hpp"
#include "kit/kit.hpp"

namespace kalvor::index_pattern_falloff {
namespace {

using falloff_core::BaseFalloffObject;

PyTypeObject indexPatternFalloffType =
    kv::makeType(kv::qualified<kModule, "IndexPatternFalloff">, sizeof(IndexPatternFalloffObject));
falloff_core::LeafClass leaf;

kv::Constant all{kv::intern<"All">};
kv::Constant one{[] { return PyLong_FromLong(1); }};
kv::Constant maskTypeName{kv::intern<"maskType">};
kv::Constant maskTypeItems{
    [] { return Py_BuildValue("[(ssssi)]", "EVERY_NTH", "Every Nth", "", "NONE", 0); }};

IndexPatternFalloffObject* self(PyObject* object) {
    return reinterpret_cast<IndexPatternFalloffObject*>(object);
}

// step is never below 1, so the remainder is defined for every index, negative ones included.
double evaluate(BaseFalloffObject* falloff, void*, std::int64_t index) {
    // With step 3, indices 0, 3, 6 and -3 give maxValue, while 1 and -2 give minValue. The sign of
    // a C++ remainder does not matter here, since it is only compared with zero.
    const IndexPatternFalloffObject* pattern = reinterpret_cast<IndexPatternFalloffObject*>(falloff);
    return index % pattern->step == 0 ? pattern->maxValue : pattern->minValue;
}

// A subclass that skips the constructor evaluates to 0.0 with a valid step.
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* object = leaf.allocate(type, args, kwargs);
    if (object == nullptr) return nullptr;
    IndexPatternFalloffObject* falloff = self(object);
    // evaluate divides by step without a check, so a zero must not be left here even for an object
    // that is never initialised.
    falloff->step = 1;
    falloff->minValue = falloff->maxValue = 0.0;
    return object;
}

// max(step, 1) as the interpreter compares, then the integer conversion: 2.7 gives 2, NaN gives 1.
bool stepOf(PyObject* value, std::int64_t& out) {
    // The comparison runs before the conversion, so 0, -4 and 0.5 all become 1, while 1.5 passes
    // and is then cut to 1. Either way the result is at least 1, which evaluate relies on.
    int greater = PyObject_RichCompareBool(value, one.get(), Py_GT);
    if (greater < 0) return false;
    return kv::toInt64(greater ? value : one.get(), out);
}

constexpr kv::Signature<3> signature{"IndexPatternFalloff", {"step", "minValue", "maxValue"}, 3};

int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    if (!falloff_core::refuseSealed(object)) return -1;
    std::array<PyObject*, 3> bound;
    double minValue, maxValue;
    std::int64_t step;
    // Everything is converted into locals before a field is written, so a bad argument leaves the
    // object as it was. The strengths are converted before the step, which decides the error
    // raised when several arguments are bad.
    if (!signature.bind(args, kwargs, bound) || !kv::toDouble(bound[1], minValue) ||
        !kv::toDouble(bound[2], maxValue) || !stepOf(bound[0], step))
        return -1;
    IndexPatternFalloffObject* falloff = self(object);
    falloff->step = step;
    falloff->minValue = minValue;
    falloff->maxValue = maxValue;
    // The constructor accepts strengths outside [0, 1]; that range is set only on the node's
    // sockets, so the result is not marked as clamped.
    falloff->base.base.clamped = 0;
    Py_SETREF(falloff->base.dataType, Py_NewRef(all.get()));
    falloff_core::seal(object);
    return 0;
}

// The node: step and the two strengths in, the falloff out.
PyObject* pyCreate(PyObject* node, PyObject*) {
    // The sockets must stay in the order of executeSignature and of the constructor, because
    // executeNew hands the bound values on by position.
    if (!kv::newInput(node, "Integer", "Step", "step", {{"value", 2}, {"minValue", 1}})) return nullptr;
    kv::Ref low = kv::newInput(node, "Float", "Min", "minValue", {{"value", 0}});
    if (!low || !kv::setRange(low.get(), 0, 1)) return nullptr;
    kv::Ref high = kv::newInput(node, "Float", "Max", "maxValue", {{"value", 1}});
    if (!high || !kv::setRange(high.get(), 0, 1)) return nullptr;
    if (!kv::newOutput(node, "Falloff", "Falloff", "falloff")) return nullptr;
    return kv::newNone();
}

PyObject* pyDraw(PyObject* node, PyObject* layout) {
    return kv::drawProperty(layout, node, maskTypeName.get()) ? kv::newNone() : nullptr;
}

constexpr kv::Signature<3> executeSignature{"execute", {"step", "minValue", "maxValue"}, 3};

PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<pyDraw>(), METH_O, nullptr},
    {"execute", kv::method<falloff_node::executeNew<&indexPatternFalloffType, executeSignature>>(),
     METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<executeSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    indexPatternFalloffType.tp_doc = kv::classDoc<signature>;
    if (!kv::makeConstants({&all, &one, &maskTypeName, &maskTypeItems})) return false;
    kv::Sibling falloffCore(falloff_core::kModule);
    if (!leaf.define(falloffCore, indexPatternFalloffType, evaluate, kv::slot<construct>(),
                     kv::slot<initialise>()))
        return false;
    if (!kv::publishType(module, &indexPatternFalloffType, "IndexPatternFalloff", &leaf.table) ||
        PyModule_AddObjectRef(module, "maskTypeItems", maskTypeItems.get()) < 0)
        return false;
    return kv::publishNodeClass(module,
                                {.name = "IndexPatternFalloffNode",
                                 .label = "Index Pattern Falloff",
                                 .properties = {{"maskType",
                                                 "EnumProperty",
                                                 {{"name", "Mask Type"}, {"items", maskTypeItems.get()}}}},
                                 .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::index_pattern_falloff

KV_MODULE(index_pattern_falloff, kalvor::index_pattern_falloff)
