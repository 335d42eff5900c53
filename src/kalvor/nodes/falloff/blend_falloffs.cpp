/*
 * Combines the strengths of two child falloffs into one number. Each object owns its children and
 * reports them through getDependencies in the order a, b, and the evaluate functions read the two
 * results in that same order. The concrete classes share the layout, the constructor code and the
 * table of a common base and differ in how they evaluate. On the node, the mix type decides
 * whether a Factor socket exists, which execute method is named and which class that method
 * builds, so these three must agree. At start-up the base's table has to be filled before any
 * class is derived, as each derivation reads it.
 */
#include "kalvor/nodes/falloff/blend_falloffs.hpp"

#include "kalvor/nodes/falloff/falloff_node.hpp"
#include "kit/kit.hpp"

namespace kalvor::blend_falloffs {
namespace {

using falloff_core::CompoundFalloffObject;
using falloff_core::CompoundFalloffTable;

// The objects own references to other Python objects and could be part of a reference cycle, hence
// the garbage collection flag on top of the usual ones.
constexpr unsigned long kFlags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;

using BlendClass = falloff_node::FalloffClass<CompoundFalloffTable, 3>;

// The last list holds the default for the trailing parameter: factor may be left out, and its
// bound entry is then null.
constexpr kv::Signature<3> constructorSignature{"BlendFalloffsBase", {"a", "b", "factor"}, {"0.0"}};

template <kv::Name name>
BlendClass makeClass() {
    return falloff_node::falloffClass<CompoundFalloffTable, BlendFalloffsObject, kModule, name,
                                      constructorSignature>(kFlags);
}

BlendClass blendBase = makeClass<"BlendFalloffsBase">();
BlendClass addFalloffs = makeClass<"AddFalloffs">();
BlendClass multiplyFalloffs = makeClass<"MultiplyFalloffs">();
BlendClass minFalloffs = makeClass<"MinFalloffs">();
BlendClass maxFalloffs = makeClass<"MaxFalloffs">();

PyTypeObject* compoundFalloffType = nullptr;
PyTypeObject* falloffType = nullptr;

kv::Constant mixTypeName{kv::intern<"mixType">};
kv::Constant add{kv::intern<"ADD">};
kv::Constant multiply{kv::intern<"MULTIPLY">};
kv::Constant minimum{kv::intern<"MIN">};
kv::Constant maximum{kv::intern<"MAX">};
kv::Constant withFactor{kv::intern<"execute_WithFactor">};
kv::Constant withoutFactor{kv::intern<"execute_WithoutFactor">};
// Blender reads each tuple as identifier, name, description, icon and number. It stores the chosen
// number, so renumbering the items would change the meaning of saved nodes. MAX has 2 and MIN has
// 3, unlike the order of the constants above.
kv::Constant mixTypeItems{[] {
    return Py_BuildValue("[(ssssi)(ssssi)(ssssi)(ssssi)]", "ADD", "Add", "", "NONE", 0, "MULTIPLY",
                         "Multiply", "", "NONE", 1, "MAX", "Max", "", "NONE", 2, "MIN", "Min", "", "NONE", 3);
}};
// Reads the constant add, which must therefore be made earlier; startUp lists it first. If adding
// fails, the Ref releases the new set.
kv::Constant useFactorTypes{[] {
    kv::Ref types = kv::Ref::steal(PySet_New(nullptr));
    if (!types || PySet_Add(types.get(), add.get()) < 0) return static_cast<PyObject*>(nullptr);
    return types.release();
}};

BlendFalloffsObject* self(PyObject* object) { return reinterpret_cast<BlendFalloffsObject*>(object); }
BlendFalloffsObject* self(CompoundFalloffObject* compound) {
    return reinterpret_cast<BlendFalloffsObject*>(compound);
}

// A child can still be null when a subclass skipped the constructor, so each goes through
// requireChild, and b is looked at only if a passed. The list takes its own references to both.
PyObject* getDependencies(CompoundFalloffObject* compound) {
    BlendFalloffsObject* blend = self(compound);
    PyObject* a = falloff_core::requireChild(blend->a, "a");
    PyObject* b = a != nullptr ? falloff_core::requireChild(blend->b, "b") : nullptr;
    return b != nullptr ? Py_BuildValue("[OO]", a, b) : nullptr;
}

// The second result challenges the first and wins only when strictly smaller (larger): a tie, or a
// NaN from b, gives a's result.
double evaluateAdd(CompoundFalloffObject* compound, double* r) {
    // For strengths 0.5 and 0.8, a factor of 0.5 gives 0.9 and a factor of 1 gives 1.3. Nothing is
    // cut here.
    return r[0] + self(compound)->factor * r[1];
}
double evaluateMultiply(CompoundFalloffObject*, double* r) { return r[0] * r[1]; }
// A NaN in r[0] is kept as well, since the comparison then fails whatever r[1] holds; the same
// goes for the maximum.
double evaluateMin(CompoundFalloffObject*, double* r) { return r[1] < r[0] ? r[1] : r[0]; }
double evaluateMax(CompoundFalloffObject*, double* r) { return r[1] > r[0] ? r[1] : r[0]; }

template <BlendClass& blendClass>
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* object = blendClass.template allocate<CompoundFalloffObject>(type, args, kwargs);
    if (object == nullptr) return nullptr;
    BlendFalloffsObject* blend = self(object);
    // Set to null at once, because the constructor's Py_XSETREF and the dependency check both read
    // these fields and would otherwise find stray pointers.
    blend->a = blend->b = nullptr;
    blend->factor = 0.0;
    return object;
}

template <BlendClass& blendClass>
int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    // Stops a second __init__ call on a finished object, whose children must not change any more.
    if (!falloff_core::refuseSealed(object)) return -1;
    std::array<PyObject*, 3> bound;
    if (!blendClass.signature.bind(args, kwargs, bound)) return -1;
    auto [a, b, factorObject] = bound;
    // Both children are checked before either is stored, so a wrong b does not leave the object
    // with only a new a. The name is paired with the child for the error message.
    for (auto [child, name] : {std::pair{a, "a"}, std::pair{b, "b"}}) {
        if (!PyObject_TypeCheck(child, falloffType)) {
            kv::raiseArgumentType(name, falloffType, child);
            return -1;
        }
    }
    // An omitted factor stays 0.0, so AddFalloffs(a, b) gives just a's strength when b's is
    // finite.
    double factor = 0.0;
    if (factorObject != nullptr && !kv::toDouble(factorObject, factor)) return -1;
    BlendFalloffsObject* blend = self(object);
    // The bound arguments are borrowed, so the object takes its own references. Py_XSETREF accepts
    // the null left by construct and releases a child stored earlier.
    Py_XSETREF(blend->a, Py_NewRef(a));
    Py_XSETREF(blend->b, Py_NewRef(b));
    blend->factor = factor;
    blend->base.base.clamped = 0;  // a sum leaves [0, 1] even for clamped children
    falloff_core::seal(object);
    return 0;
}

using References = falloff_node::HeldReferences<BlendFalloffsObject, &compoundFalloffType,
                                                &BlendFalloffsObject::a, &BlendFalloffsObject::b>;

template <BlendClass& blendClass>
void prepare(PyTypeObject* base, decltype(CompoundFalloffTable::evaluate) evaluate) {
    // The table always comes from blendBase, whatever the base type is, so every class gets the
    // same getDependencies.
    blendClass.derive(base, blendBase.table, kv::slot<construct<blendClass>>(),
                      kv::slot<initialise<blendClass>>(), evaluate);
    // The type carries the garbage collection flag, so it needs handlers for the references it
    // holds. A further owned field would have to be added to the References list above.
    References::install(blendClass.type);
}

// The node. The Factor input exists exactly while the mix type takes a factor.
bool takesFactor(PyObject* node, bool& out) {
    // The return value tells success from a Python error, and the answer itself is in out. Callers
    // must test the return value first.
    kv::Ref mixType = kv::Ref::steal(PyObject_GetAttr(node, mixTypeName.get()));
    if (!mixType) return false;
    int contained = PySet_Contains(useFactorTypes.get(), mixType.get());
    if (contained < 0) return false;
    out = contained != 0;
    return true;
}

PyObject* pyCreate(PyObject* node, PyObject*) {
    bool factor;
    if (!kv::newInput(node, "Falloff", "A", "a") || !kv::newInput(node, "Falloff", "B", "b") ||
        !takesFactor(node, factor))
        return nullptr;
    if (factor) {
        // The socket starts at 1 and is limited to 0 to 1, while the constructor's own default is
        // 0.0 and its factor has no limits.
        kv::Ref socket = kv::newInput(node, "Float", "Factor", "factor", {{"value", 1}});
        if (!socket || !kv::setRange(socket.get(), 0, 1)) return nullptr;
    }
    if (!kv::newOutput(node, "Falloff", "Falloff", "falloff")) return nullptr;
    return kv::newNone();
}

PyObject* pyDraw(PyObject* node, PyObject* layout) {
    if (!kv::drawProperty(layout, node, mixTypeName.get(), {{"text", ""}})) return nullptr;
    return kv::newNone();
}

// Uses the same test as create, so the named method takes as many arguments as there are input
// sockets: three for ADD, two for the others.
PyObject* pyGetExecutionFunctionName(PyObject* node, PyObject*) {
    bool factor;
    if (!takesFactor(node, factor)) return nullptr;
    return Py_NewRef(factor ? withFactor.get() : withoutFactor.get());
}

// Reached when an execute method is called under a mix type that it does not handle. It sets the
// error and returns null for the caller to pass on.
PyObject* shouldNotHappen() { return kv::raise(PyExc_Exception, "should not happen"); }

constexpr kv::Signature<3> withFactorSignature{"execute_WithFactor", {"a", "b", "factor"}, 3};
constexpr kv::Signature<2> withoutFactorSignature{"execute_WithoutFactor", {"a", "b"}, 2};

PyObject* pyExecute_WithFactor(PyObject* node, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    if (!withFactorSignature.bind(args, nargs, kwnames, given)) return nullptr;
    // The result is negative for an error, 0 for another mix type and positive for ADD, so the
    // error has to be tested first.
    int isAdd = falloff_node::propertyIs(node, mixTypeName.get(), add.get());
    if (isAdd < 0) return nullptr;
    if (!isAdd) return shouldNotHappen();
    // The arguments go on by position, which works because the method and the constructor both
    // order them as a, b, factor.
    return PyObject_Vectorcall(kv::asObject(&addFalloffs.type), given.data(), 3, nullptr);
}

PyObject* pyExecute_WithoutFactor(PyObject* node, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    if (!withoutFactorSignature.bind(args, nargs, kwnames, given)) return nullptr;
    // The mix type is compared with each candidate in turn and the first match builds its class.
    // Only two arguments are passed; the factor falls back to 0.0, which these three evaluators do
    // not read.
    for (auto [mixType, blendClass] :
         {std::pair{&multiply, &multiplyFalloffs}, std::pair{&minimum, &minFalloffs},
          std::pair{&maximum, &maxFalloffs}}) {
        int matches = falloff_node::propertyIs(node, mixTypeName.get(), mixType->get());
        if (matches < 0) return nullptr;
        if (matches) return PyObject_Vectorcall(kv::asObject(&blendClass->type), given.data(), 2, nullptr);
    }
    return shouldNotHappen();
}

PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<pyDraw>(), METH_O, nullptr},
    {"getExecutionFunctionName", kv::method<pyGetExecutionFunctionName>(), METH_NOARGS, nullptr},
    {"execute_WithFactor", kv::method<pyExecute_WithFactor>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<withFactorSignature>},
    {"execute_WithoutFactor", kv::method<pyExecute_WithoutFactor>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<withoutFactorSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (!kv::makeConstants({&mixTypeName, &add, &multiply, &minimum, &maximum, &withFactor, &withoutFactor,
                            &mixTypeItems, &useFactorTypes}))
        return false;
    kv::Sibling falloffCore(falloff_core::kModule);
    const CompoundFalloffTable* compoundTable = nullptr;
    if (!kv::bindType<CompoundFalloffObject>(falloffCore, "CompoundFalloff", compoundFalloffType,
                                             compoundTable) ||
        !falloff_core::bindFalloff(falloffCore, falloffType))
        return false;
    // The base keeps the compound's clamping requirements and unimplemented evaluate.
    blendBase.table = *compoundTable;
    // Changes the copy made above, not the table of CompoundFalloff. It must come before the
    // prepare calls, which hand this table to each class.
    blendBase.table.getDependencies = getDependencies;
    prepare<blendBase>(compoundFalloffType, nullptr);
    prepare<addFalloffs>(&blendBase.type, evaluateAdd);
    prepare<multiplyFalloffs>(&blendBase.type, evaluateMultiply);
    prepare<minFalloffs>(&blendBase.type, evaluateMin);
    prepare<maxFalloffs>(&blendBase.type, evaluateMax);
    // PyModule_AddObjectRef takes its own reference, so the constants keep theirs. The published
    // useFactorTypes is the very set that takesFactor reads, so a change made to it from Python
    // also changes the node.
    if (!blendBase.publish(module, "BlendFalloffsBase") || !addFalloffs.publish(module, "AddFalloffs") ||
        !multiplyFalloffs.publish(module, "MultiplyFalloffs") ||
        !minFalloffs.publish(module, "MinFalloffs") || !maxFalloffs.publish(module, "MaxFalloffs") ||
        PyModule_AddObjectRef(module, "mixTypeItems", mixTypeItems.get()) < 0 ||
        PyModule_AddObjectRef(module, "useFactorTypes", useFactorTypes.get()) < 0)
        return false;
    // The default MAX takes no factor, so a new node starts without the Factor socket. The update
    // handler is there because another mix type may need different sockets.
    return kv::publishNodeClass(module, {.name = "BlendFalloffsNode",
                                         .label = "Blend Falloffs",
                                         .properties = {{"mixType",
                                                         "EnumProperty",
                                                         {{"name", "Mix Type"},
                                                          {"items", mixTypeItems.get()},
                                                          {"default", "MAX"},
                                                          {"update", kv::NodeValue::updateSockets()}}}},
                                         .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::blend_falloffs

KV_MODULE(blend_falloffs, kalvor::blend_falloffs)
