/*
 * Computes a strength of 1 minus distance over size, where the distance is that of a point from a
 * plane. The constructor checks the size, brings the normal to length 1 and then seals the object,
 * so an evaluation needs only one distance call and one division. The one-sided and two-sided
 * classes share their layout and constructor code through a common base and differ in their
 * evaluate function. The node's execute method chooses between them by its two toggles and falls
 * back to a uniform falloff when both are off. At start-up the native functions and the base type
 * are bound first, then the classes are derived from the base downwards.
 */
#include "kalvor/nodes/falloff/axial_falloff.hpp"

#include <cmath>

#include "kalvor/math/conversion.hpp"
#include "kalvor/math/geometry.hpp"
#include "kalvor/math/vector.hpp"
#include "kalvor/nodes/falloff/falloff_node.hpp"
#include "kalvor/nodes/falloff/uniform_falloff.hpp"
#include "kit/kit.hpp"

namespace kalvor::axial_falloff {
namespace {

using falloff_core::BaseFalloffObject;
using falloff_core::BaseFalloffTable;

using AxialClass = falloff_node::FalloffClass<BaseFalloffTable, 3>;

constexpr kv::Signature<3> constructorSignature{"AxialFalloff", {"position", "direction", "size"}, 3};

template <kv::Name name>
AxialClass makeClass() {
    return falloff_node::falloffClass<BaseFalloffTable, AxialFalloffObject, kModule, name,
                                      constructorSignature>();
}

// These have static storage because construct, initialise and prepare take them as template
// arguments by reference, which gives each class its own slot functions.
AxialClass axialFalloff = makeClass<"AxialFalloff">();
AxialClass uniAxialFalloff = makeClass<"UniAxialFalloff">();
AxialClass biAxialFalloff = makeClass<"BiAxialFalloff">();

// Null until startUp fills them. The evaluators and the constructor call through these pointers
// without a test, so no class may be published before they are bound.
PyTypeObject* baseFalloffType = nullptr;
conversion::Setter<Vector3>* setVector3 = nullptr;
geometry::SignedDistancePointToPlane* signedDistancePointToPlane_Normalized = nullptr;
vector::InPlaceFunction* normalizeVec3_InPlace = nullptr;
PyObject* moduleSpace = nullptr;  // the module's dict, for the names its node looks up

kv::Constant location{kv::intern<"Location">};
kv::Constant uniformFalloffName{kv::intern<"UniformFalloff">};
kv::Constant kalvorNodeName{kv::intern<"KalvorNode">};
kv::Constant falloffLeftName{kv::intern<"falloffLeft">};
kv::Constant falloffRightName{kv::intern<"falloffRight">};
// The smallest size that execute passes on. The constructor has its own, smaller replacement for a
// size of exactly zero.
kv::Constant minimumSize{[] { return PyFloat_FromDouble(0.0001); }};
kv::Constant one{[] { return PyLong_FromLong(1); }};

AxialFalloffObject* self(PyObject* object) { return reinterpret_cast<AxialFalloffObject*>(object); }

// The element is cast without a check, so it must point to a Vector3. The function called expects
// a normal of length 1, which initialise provides.
double signedDistance(BaseFalloffObject* falloff, void* element) {
    auto* axial = reinterpret_cast<AxialFalloffObject*>(falloff);
    return signedDistancePointToPlane_Normalized(&axial->position, &axial->direction,
                                                 static_cast<Vector3*>(element));
}

// Both promise [0, 1]: a distance that is no number (an element or plane at infinity, or NaN)
// gives 0.0 like a distance beyond the fade.
double evaluateUni(BaseFalloffObject* falloff, void* element, std::int64_t) {
    // With size 2, a distance of 0.5 gives 0.75, a distance of -1 gives 1.5 and is cut to 1, and a
    // distance of 3 gives -0.5 and becomes 0. The whole side with negative distances therefore has
    // full strength.
    double strength =
        1.0 - signedDistance(falloff, element) / reinterpret_cast<AxialFalloffObject*>(falloff)->size;
    if (strength > 1.0) return 1.0;
    return strength >= 0.0 ? strength : 0.0;
}

double evaluateBi(BaseFalloffObject* falloff, void* element, std::int64_t) {
    // Dropping the sign makes both sides fade alike: with size 2, distances of 0.5 and -0.5 both
    // give 0.75. As the distance is then never negative and size is above 0, the strength cannot
    // exceed 1 and needs no upper cut.
    double distance = std::fabs(signedDistance(falloff, element));
    double strength = 1.0 - distance / reinterpret_cast<AxialFalloffObject*>(falloff)->size;
    return strength >= 0.0 ? strength : 0.0;
}

// Fields start as a valid falloff (size 1, a zero normal), so a subclass that skips the
// constructor never divides by zero.
template <AxialClass& axialClass>
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* object = axialClass.template allocate<BaseFalloffObject>(type, args, kwargs);
    if (object == nullptr) return nullptr;
    AxialFalloffObject* falloff = self(object);
    falloff->size = 1.0;
    falloff->position = falloff->direction = {0.0f, 0.0f, 0.0f};
    return object;
}

// The size check holds whatever the interpreter's optimisation flag: a NaN or negative size would
// break the promise of results in [0, 1].
template <AxialClass& axialClass>
int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    // A finished constructor seals the object, so a repeated __init__ call stops here before it
    // can change any field.
    if (!falloff_core::refuseSealed(object)) return -1;
    std::array<PyObject*, 3> bound;
    double size;
    if (!axialClass.signature.bind(args, kwargs, bound) || !kv::toDouble(bound[2], size)) return -1;
    // Written as a negated comparison because NaN fails every comparison; testing size < 0.0 would
    // let it through.
    if (!(size >= 0.0)) {
        kv::raiseBare(PyExc_AssertionError);
        return -1;
    }
    // Zero is accepted, but the evaluators divide by the size. The tiny replacement acts almost as
    // a hard edge: a point on the plane gets 1, while one at distance 0.001 gets 1 - 100 and so 0.
    if (size == 0.0) size = 0.00001;
    Vector3 position, direction;
    // Both vectors are converted into locals first, so a failed conversion leaves the object's
    // fields as they were.
    if (!kv::Ref::steal(setVector3(&position, bound[0])) || !kv::Ref::steal(setVector3(&direction, bound[1])))
        return -1;
    // Without this step the length of the given vector would scale the distances, and with them
    // the width of the fade.
    normalizeVec3_InPlace(&direction);
    AxialFalloffObject* falloff = self(object);
    falloff->position = position;
    falloff->direction = direction;
    falloff->size = size;
    // States that results already lie in [0, 1], which the cuts in evaluateUni and evaluateBi
    // ensure.
    falloff->base.base.clamped = 1;
    // Py_SETREF releases the old value without a null test, so dataType must already hold a
    // reference from allocation. Location goes with the Vector3 cast in signedDistance.
    Py_SETREF(falloff->base.dataType, Py_NewRef(location.get()));
    // Sealing comes last, once every field has its final value; an earlier error return leaves the
    // object unsealed.
    falloff_core::seal(object);
    return 0;
}

template <AxialClass& axialClass>
void prepare(PyTypeObject* base, const BaseFalloffTable& baseTable,
             decltype(BaseFalloffTable::evaluate) evaluate) {
    axialClass.derive(base, baseTable, kv::slot<construct<axialClass>>(), kv::slot<initialise<axialClass>>(),
                      evaluate);
}

// The node: a plane and a fade distance in, the falloff out; the toggles pick the sides that fade.
PyObject* pyCreate(PyObject* node, PyObject*) {
    // The identifiers position, direction and size match the parameter names in executeSignature.
    // A Size of 0 can be entered here, and execute then raises it to its floor.
    if (!kv::newInput(node, "Vector", "Position", "position") ||
        !kv::newInput(node, "Vector", "Direction", "direction",
                      {{"value", kv::NodeValue::triple(1, 0, 0)}}) ||
        !kv::newInput(node, "Float", "Size", "size", {{"value", 2}, {"minValue", 0}}) ||
        !kv::newOutput(node, "Falloff", "Falloff", "falloff"))
        return nullptr;
    return kv::newNone();
}

PyObject* pyDraw(PyObject* node, PyObject* layout) {
    kv::Ref row = kv::subLayout(layout, "row", {{"align", true}});
    if (!row ||
        !kv::drawProperty(row.get(), node, falloffLeftName.get(),
                                    {{"text", "Left"}, {"icon", "TRIA_LEFT"}}) ||
        !kv::drawProperty(row.get(), node, falloffRightName.get(),
                                    {{"text", "Right"}, {"icon", "TRIA_RIGHT"}}))
        return nullptr;
    return kv::newNone();
}

// A false return means that a Python error is set, not that the toggle is off; the toggle's value
// is in out, which may be unset after a failure.
bool readToggle(PyObject* node, PyObject* name, bool& out) {
    kv::Ref value = kv::Ref::steal(PyObject_GetAttr(node, name));
    return value && kv::toTruth(value.get(), out);
}

constexpr kv::Signature<3> executeSignature{"execute", {"position", "direction", "size"}, 3};

PyObject* pyExecute(PyObject* node, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    if (!executeSignature.bind(args, nargs, kwnames, given)) return nullptr;
    auto [position, direction, sizeObject] = given;
    // size if size > 0.0001 else 0.0001: a NaN, or anything not above it, becomes the floor.
    int large = PyObject_RichCompareBool(sizeObject, minimumSize.get(), Py_GT);
    // The comparison runs the object's own code and can raise, which shows as a negative result
    // and must be told apart from a plain false.
    if (large < 0) return nullptr;
    // A borrowed reference in both cases: a size of 2 is passed on as the object it came as, while
    // 0 is replaced by the shared constant 0.0001.
    PyObject* size = large ? sizeObject : minimumSize.get();
    bool left, right;
    if (!readToggle(node, falloffLeftName.get(), left) || !readToggle(node, falloffRightName.get(), right))
        return nullptr;
    // Both toggles are tested together first, because the single tests below take it that the
    // other one is off.
    if (left && right)
        return PyObject_CallFunctionObjArgs(kv::asObject(&biAxialFalloff.type), position, direction, size,
                                            nullptr);
    if (right)
        return PyObject_CallFunctionObjArgs(kv::asObject(&uniAxialFalloff.type), position, direction, size,
                                            nullptr);
    if (left) {
        // Negating the normal flips the sign of the distance, so the one-sided class can serve the
        // other side too. With size 2, a point at distance 1 has strength 0.5 for the given
        // direction; for the opposite one its distance is -1 and its strength 1.
        kv::Ref opposite = kv::Ref::steal(PyNumber_Negative(direction));
        if (!opposite) return nullptr;
        return PyObject_CallFunctionObjArgs(kv::asObject(&uniAxialFalloff.type), position, opposite.get(),
                                            size, nullptr);
    }
    // With both toggles off there is no side to fade, so position, direction and size go unused.
    // UniformFalloff is looked up in the module's dict when the node runs and is called with 1.
    kv::Ref uniform = falloff_node::globalName(moduleSpace, uniformFalloffName.get());
    return uniform ? PyObject_CallOneArg(uniform.get(), one.get()) : nullptr;
}

PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<pyDraw>(), METH_O, nullptr},
    {"execute", kv::method<pyExecute>(), METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<executeSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (!kv::makeConstants({&location, &uniformFalloffName, &kalvorNodeName, &falloffLeftName,
                            &falloffRightName, &minimumSize, &one}))
        return false;
    kv::Sibling falloffCore(falloff_core::kModule);
    const BaseFalloffTable* baseTable = nullptr;
    // Fills both the type and the table pointer; baseTable may be dereferenced below only because
    // a failure returns here.
    if (!kv::bindType<BaseFalloffObject>(falloffCore, "BaseFalloff", baseFalloffType, baseTable))
        return false;
    kv::Sibling conversionModule(conversion::kModule);
    kv::Sibling geometryModule(geometry::kModule);
    kv::Sibling vectorModule(vector::kModule);
    if (!conversionModule.function("setVector3", setVector3) ||
        !geometryModule.function("signedDistancePointToPlane_Normalized",
                                 signedDistancePointToPlane_Normalized) ||
        !vectorModule.function("normalizeVec3_InPlace", normalizeVec3_InPlace))
        return false;
    // The shared base keeps BaseFalloff's evaluate; each subclass has its own.
    prepare<axialFalloff>(baseFalloffType, *baseTable, nullptr);
    // Both calls read the type and table of axialFalloff, so they must follow the call that
    // derives it.
    prepare<uniAxialFalloff>(&axialFalloff.type, axialFalloff.table, evaluateUni);
    prepare<biAxialFalloff>(&axialFalloff.type, axialFalloff.table, evaluateBi);
    if (!axialFalloff.publish(module, "AxialFalloff") ||
        !uniAxialFalloff.publish(module, "UniAxialFalloff") ||
        !biAxialFalloff.publish(module, "BiAxialFalloff"))
        return false;
    // PyModule_GetDict returns a borrowed reference, so a new one is taken to keep the dict alive
    // for execute. The import of UniformFalloff below puts the name that execute looks up into the
    // module.
    Py_XSETREF(moduleSpace, Py_NewRef(PyModule_GetDict(module)));
    // The module body's imports, in its order.
    if (!kv::importModule(module, "bpy") || !kv::importAll(module, "bpy.props") ||
        !kv::importName(module, kv::host::kBaseTypes, kalvorNodeName.get()) ||
        !kv::importName(module, uniform_falloff::kModule, uniformFalloffName.get()))
        return false;
    // By default only the right toggle is on, so an untouched node builds a UniAxialFalloff with
    // the direction as given.
    return kv::publishNodeClass(
        module,
        {.name = "AxialFalloffNode",
         .label = "Axial Falloff",
         .properties = {{"falloffLeft", "BoolProperty", {{"name", "Falloff Left"}, {"default", false}}},
                        {"falloffRight", "BoolProperty", {{"name", "Falloff Right"}, {"default", true}}}},
         .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::axial_falloff

KV_MODULE(axial_falloff, kalvor::axial_falloff)
