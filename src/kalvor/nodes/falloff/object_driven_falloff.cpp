/*
 * Turns a scene object's world matrix into a falloff, either radial around the object or axial
 * along one of its axes, and wraps the result in an interpolation curve. The node's falloffType
 * property drives everything: it decides which sockets create makes, what draw shows and which
 * execute method getExecutionFunctionName names. Both execute methods read the matrix through
 * placementOf and finish through eased. The falloff classes are not linked directly but imported
 * into the module's namespace by startUp and looked up there on each call, so rebinding a name
 * there changes what the node builds.
 */
#include "kalvor/nodes/falloff/object_driven_falloff.hpp"

#include "kalvor/nodes/falloff/axial_falloff.hpp"
#include "kalvor/nodes/falloff/eased_falloff.hpp"
#include "kalvor/nodes/falloff/falloff_node.hpp"
#include "kalvor/nodes/falloff/radial_falloff.hpp"
#include "kalvor/nodes/falloff/uniform_falloff.hpp"
#include "kit/kit.hpp"

namespace kalvor::object_driven_falloff {
namespace {

// A strong reference, set in startUp before the node class is published, since both execute
// methods look names up through it.
PyObject* moduleSpace = nullptr;  // the module's dict: the names the methods call are looked up there

kv::Constant falloffTypeName{kv::intern<"falloffType">};
kv::Constant axisDirectionName{kv::intern<"axisDirection">};
kv::Constant sphere{kv::intern<"SPHERE">};
kv::Constant directional{kv::intern<"DIRECTIONAL">};
kv::Constant executeSphere{kv::intern<"execute_Sphere">};
kv::Constant executeDirectional{kv::intern<"execute_Directional">};
kv::Constant matrixWorldName{kv::intern<"matrix_world">};
kv::Constant toTranslationName{kv::intern<"to_translation">};
kv::Constant toScaleName{kv::intern<"to_scale">};
kv::Constant toEulerName{kv::intern<"to_euler">};
kv::Constant xName{kv::intern<"x">};
kv::Constant propertyChangedName{kv::intern<"propertyChanged">};
kv::Constant kalvorNodeName{kv::intern<"KalvorNode">};
kv::Constant eulerToDirectionName{kv::intern<"eulerToDirection">};
kv::Constant uniformFalloffName{kv::intern<"UniformFalloff">};
kv::Constant easedFalloffName{kv::intern<"EasedFalloff">};
kv::Constant uniAxialFalloffName{kv::intern<"UniAxialFalloff">};
kv::Constant radialFalloffName{kv::intern<"RadialFalloff">};
kv::Constant one{[] { return PyLong_FromLong(1); }};
// The smallest size the directional falloff is given, so that an object scaled to zero still has
// an extent above zero.
kv::Constant minimumSize{[] { return PyFloat_FromDouble(0.0001); }};
// The identifiers must equal the sphere and directional constants, which the methods compare with
// the property's value.
kv::Constant falloffTypeItems{[] {
    return Py_BuildValue("[(sssi)(sssi)]", "SPHERE", "Sphere", "", 0, "DIRECTIONAL", "Directional", "", 1);
}};
// The chosen identifier, such as "-X", is handed unchanged to eulerToDirection as its axis
// argument.
kv::Constant axisDirectionItems{[] {
    return Py_BuildValue("[(sss)(sss)(sss)(sss)(sss)(sss)]", "X", "X", "", "Y", "Y", "", "Z", "Z", "", "-X",
                         "-X", "", "-Y", "-Y", "", "-Z", "-Z", "");
}};

// name(args...), with the name looked up in the module's namespace now.
template <class... Args>
PyObject* callGlobal(const kv::Constant& name, Args... args) {
    kv::Ref function = falloff_node::globalName(moduleSpace, name.get());
    if (!function) return nullptr;
    // The argument list ends at the first null, so a null among args would silently shorten the
    // call. Callers must check their values first, as eased does for the falloff.
    return PyObject_CallFunctionObjArgs(function.get(), args..., nullptr);
}

PyObject* pyCreate(PyObject* node, PyObject*) {
    if (!kv::newInput(node, "Object", "Object", "object", {{"defaultDrawType", "PROPERTY_ONLY"}}))
        return nullptr;
    // The answer has three states: 1 for a match, 0 for none and -1 with an error set. Testing it
    // only for truth would take a failed property read for a match.
    int isSphere = falloff_node::propertyIs(node, falloffTypeName.get(), sphere.get());
    if (isSphere < 0) return nullptr;
    // Only the sphere has a width, so this type gets three inputs and the directional one two,
    // matching the parameters of the two execute methods. A change of falloffType therefore needs
    // new sockets, which is why that property has updateSockets as its update.
    if (isSphere && !kv::newInput(node, "Float", "Falloff Width", "falloffWidth", {{"value", 1.0}}))
        return nullptr;
    if (!kv::newInput(node, "Interpolation", "Interpolation", "interpolation",
                      {{"defaultDrawType", "PROPERTY_ONLY"}}) ||
        !kv::newOutput(node, "Falloff", "Falloff", "falloff"))
        return nullptr;
    return kv::newNone();
}

PyObject* pyDraw(PyObject* node, PyObject* layout) {
    kv::Ref column = kv::subLayout(layout, "column");
    if (!column || !kv::drawProperty(column.get(), node, falloffTypeName.get(), {{"text", "Type"}}))
        return nullptr;
    int isDirectional = falloff_node::propertyIs(node, falloffTypeName.get(), directional.get());
    if (isDirectional < 0) return nullptr;
    // The axis has no effect on a sphere, so its row appears only for the directional type.
    if (isDirectional) {
        kv::Ref row = kv::subLayout(column.get(), "row");
        if (!row || !kv::drawProperty(row.get(), node, axisDirectionName.get(), {{"expand", true}}))
            return nullptr;
    }
    return kv::newNone();
}

PyObject* pyGetExecutionFunctionName(PyObject* node, PyObject*) {
    // Each pair joins a property value to the method that handles it. The returned text must match
    // a name in nodeMethods, so a new type needs an entry in both places and in falloffTypeItems.
    // A value matching neither pair gives None.
    for (auto [type, function] :
         {std::pair{&sphere, &executeSphere}, std::pair{&directional, &executeDirectional}}) {
        int matches = falloff_node::propertyIs(node, falloffTypeName.get(), type->get());
        if (matches < 0) return nullptr;
        if (matches) return Py_NewRef(function->get());
    }
    return kv::newNone();
}

// What the object's world matrix gives: its translation, and the x of its scale.
struct Placement {
    // Kept after the translation and scale are read because the directional method still needs it
    // for the rotation.
    kv::Ref matrix;
    kv::Ref translation;
    kv::Ref scaleX;
};

// Returns false with the Python error set at the first step that fails. Whatever was already
// stored in out is released when the caller's Placement goes out of scope.
bool placementOf(PyObject* object, Placement& out) {
    out.matrix = kv::Ref::steal(PyObject_GetAttr(object, matrixWorldName.get()));
    if (!out.matrix) return false;
    out.translation = kv::Ref::steal(PyObject_CallMethodNoArgs(out.matrix.get(), toTranslationName.get()));
    if (!out.translation) return false;
    kv::Ref scale = kv::Ref::steal(PyObject_CallMethodNoArgs(out.matrix.get(), toScaleName.get()));
    if (!scale) return false;
    // Only x is kept: the scales on y and z have no influence on either falloff.
    out.scaleX = kv::Ref::steal(PyObject_GetAttr(scale.get(), xName.get()));
    return static_cast<bool>(out.scaleX);
}

// Accepts a null falloff and passes the failure on, so the execute methods can hand over the
// result of their last call unchecked. The falloff stays owned by the caller.
PyObject* eased(PyObject* falloff, PyObject* interpolation) {
    return falloff != nullptr ? callGlobal(easedFalloffName, falloff, interpolation) : nullptr;
}

constexpr kv::Signature<3> sphereSignature{"execute_Sphere", {"object", "falloffWidth", "interpolation"}, 3};
constexpr kv::Signature<2> directionalSignature{"execute_Directional", {"object", "interpolation"}, 2};

// Radial around the object's location, with the absolute X scale as radius.
PyObject* pyExecute_Sphere(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    if (!sphereSignature.bind(args, nargs, kwnames, given)) return nullptr;
    auto [object, falloffWidth, interpolation] = given;
    // Without an object the result is a uniform falloff of strength 1, and the width and
    // interpolation are ignored.
    if (object == Py_None) return callGlobal(uniformFalloffName, one.get());
    Placement placement;
    if (!placementOf(object, placement)) return nullptr;
    // A mirrored object with X scale -2 gets radius 2. There is no lower limit here, so a scale of
    // 0 gives a radius of 0, unlike in the directional method.
    kv::Ref size = kv::Ref::steal(PyNumber_Absolute(placement.scaleX.get()));
    if (!size) return nullptr;
    kv::Ref radial =
        kv::Ref::steal(callGlobal(radialFalloffName, placement.translation.get(), size.get(), falloffWidth));
    return eased(radial.get(), interpolation);
}

// max(x, 0.0001) as a float: a zero or negative X scale gives the floor, not its absolute value.
PyObject* directionalSize(PyObject* scaleX) {
    // Scale 3 gives 3.0, while 0 and -2 both give 0.0001. NaN fails the comparison and so passes
    // through as NaN.
    int below = PyObject_RichCompareBool(minimumSize.get(), scaleX, Py_GT);
    if (below < 0) return nullptr;
    double size;
    if (!kv::toDouble(below ? minimumSize.get() : scaleX, size)) return nullptr;
    return PyFloat_FromDouble(size);
}

// One-sided axial from the plane through the object's location, along its rotated axis.
PyObject* pyExecute_Directional(PyObject* node, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    if (!directionalSignature.bind(args, nargs, kwnames, given)) return nullptr;
    auto [object, interpolation] = given;
    if (object == Py_None) return callGlobal(uniformFalloffName, one.get());
    Placement placement;
    if (!placementOf(object, placement)) return nullptr;
    kv::Ref size = kv::Ref::steal(directionalSize(placement.scaleX.get()));
    if (!size) return nullptr;
    // The function is looked up before its arguments are worked out, as Python does when it
    // evaluates a call. A missing name therefore raises NameError before to_euler runs.
    kv::Ref eulerToDirection = falloff_node::globalName(moduleSpace, eulerToDirectionName.get());
    if (!eulerToDirection) return nullptr;
    kv::Ref rotation = kv::Ref::steal(PyObject_CallMethodNoArgs(placement.matrix.get(), toEulerName.get()));
    if (!rotation) return nullptr;
    // The axis is a property of the node rather than a socket, so it is read here at each run and
    // not bound from the arguments.
    kv::Ref axis = kv::Ref::steal(PyObject_GetAttr(node, axisDirectionName.get()));
    if (!axis) return nullptr;
    kv::Ref direction = kv::Ref::steal(
        PyObject_CallFunctionObjArgs(eulerToDirection.get(), rotation.get(), axis.get(), nullptr));
    if (!direction) return nullptr;
    // The position passed is the object's translation, and the size is the floored X scale, not
    // its absolute value.
    kv::Ref axial = kv::Ref::steal(
        callGlobal(uniAxialFalloffName, placement.translation.get(), direction.get(), size.get()));
    return eased(axial.get(), interpolation);
}

// The keyword names of the two execute methods come from their signatures and equal the socket
// identifiers made in create; a renamed socket must be renamed in both.
PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<pyDraw>(), METH_O, nullptr},
    {"getExecutionFunctionName", kv::method<pyGetExecutionFunctionName>(), METH_NOARGS, nullptr},
    {"execute_Sphere", kv::method<pyExecute_Sphere>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<sphereSignature>},
    {"execute_Directional", kv::method<pyExecute_Directional>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<directionalSignature>},
    {nullptr, nullptr, 0, nullptr},
};

// The module body's imports, in its order.
bool importNames(PyObject* module) {
    // The chain stops at the first import that fails and leaves its error set. The names bound
    // here are those that callGlobal and globalName later look up, so removing one shows up only
    // as a NameError when a node runs.
    return kv::importModule(module, "bpy") && kv::importAll(module, "bpy.props") &&
           kv::importName(module, kv::host::kEvents, propertyChangedName.get()) &&
           kv::importName(module, kv::host::kBaseTypes, kalvorNodeName.get()) &&
           kv::importName(module, kv::host::kRotations, eulerToDirectionName.get()) &&
           kv::importName(module, uniform_falloff::kModule, uniformFalloffName.get()) &&
           kv::importName(module, eased_falloff::kModule, easedFalloffName.get()) &&
           kv::importName(module, axial_falloff::kModule, uniAxialFalloffName.get()) &&
           kv::importName(module, radial_falloff::kModule, radialFalloffName.get());
}

bool startUp(PyObject* module) {
    if (!kv::makeConstants({&falloffTypeName,
                            &axisDirectionName,
                            &sphere,
                            &directional,
                            &executeSphere,
                            &executeDirectional,
                            &matrixWorldName,
                            &toTranslationName,
                            &toScaleName,
                            &toEulerName,
                            &xName,
                            &propertyChangedName,
                            &kalvorNodeName,
                            &eulerToDirectionName,
                            &uniformFalloffName,
                            &easedFalloffName,
                            &uniAxialFalloffName,
                            &radialFalloffName,
                            &one,
                            &minimumSize,
                            &falloffTypeItems,
                            &axisDirectionItems}))
        return false;
    // PyModule_GetDict returns a borrowed reference, hence the new one taken here. The X form is
    // needed because the pointer is null the first time.
    Py_XSETREF(moduleSpace, Py_NewRef(PyModule_GetDict(module)));
    if (!importNames(module) ||
        PyModule_AddObjectRef(module, "falloffTypeItems", falloffTypeItems.get()) < 0 ||
        PyModule_AddObjectRef(module, "axisDirectionItems", axisDirectionItems.get()) < 0)
        return false;
    // The item lists are read here, so the constants must exist by now. Changing axisDirection
    // alters no sockets, so it uses propertyChanged where falloffType uses updateSockets.
    return kv::publishNodeClass(module, {.name = "ObjectDrivenFalloffNode",
                                         .label = "Object Driven Falloff",
                                         .properties = {{"falloffType",
                                                         "EnumProperty",
                                                         {{"name", "Falloff Type"},
                                                          {"items", falloffTypeItems.get()},
                                                          {"update", kv::NodeValue::updateSockets()}}},
                                                        {"axisDirection",
                                                         "EnumProperty",
                                                         {{"name", "Axis Direction"},
                                                          {"items", axisDirectionItems.get()},
                                                          {"default", "Z"},
                                                          {"update", kv::NodeValue::propertyChanged()}}}},
                                         .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::object_driven_falloff

KV_MODULE(object_driven_falloff, kalvor::object_driven_falloff)
