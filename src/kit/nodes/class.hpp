// Node classes built natively at module start-up, as the module body of a node module would define
// them in Python:
//
//   class UniformFalloffNode(bpy.types.Node, KalvorNode):
//       bl_idname = "kv_UniformFalloffNode"
//       bl_label = "Uniform Falloff"
//       mode: EnumProperty(name="Mode", items=modeItems, update=KalvorNode.updateSockets)
//       def create(self): ...
//
// is, in C++,
//
//   kv::publishNodeClass(module, {
//       .name = "UniformFalloffNode", .label = "Uniform Falloff",
//       .properties = {{"mode", "EnumProperty",
//                       {{"name", "Mode"}, {"items", items.get()},
//                        {"update", kv::NodeValue::updateSockets()}}}},
//       .methods = methods});
//
// Properties are class annotations made with the host's bpy.props constructors, so the host
// creates them when the class is registered. Methods are the module's native functions, bound as
// instance methods: `self` is the node, checked to be an instance of the class. Computed entries are
// read-only Python properties whose getter is a METH_NOARGS function of the node (both tables are
// the module's static arrays: the class keeps pointing at them). Attributes are further class
// attributes (bl_width_default, dynamicLabelType, searchTags, tables). The socket calls of create
// are in sockets.hpp, lazily produced execution lines in lines.hpp, the layout calls of draw in
// layout.hpp and the error message in error_message.hpp.
#pragma once
#include "kit/host_modules.hpp"
#include "kit/imports.hpp"
#include "kit/nodes/lines.hpp"
#include "kit/nodes/sockets.hpp"
#include "kit/nodes/value.hpp"

namespace kv {

struct NodeProperty {
    const char* name;
    const char* constructor;  // a name in bpy.props: "EnumProperty", "BoolProperty", ...
    Keywords keywords = {};
};

struct NodeAttribute {
    const char* name;
    NodeValue value;
};

struct NodeClass {
    const char* name;   // the class name; bl_idname is "kv_" followed by it
    const char* label;  // bl_label
    std::initializer_list<NodeAttribute> attributes = {};
    std::initializer_list<NodeProperty> properties = {};
    const PyMethodDef* methods = nullptr;  // instance methods, ending with a null name
    const PyMethodDef* computed = nullptr;  // read-only properties: METH_NOARGS getters of the node
};

namespace detail {

inline Ref nodeBases() {
    Ref node = importFrom("bpy.types", "Node");
    if (!node) return node;
    Ref mixIn = importFrom(host::kBaseTypes, "KalvorNode");
    if (!mixIn) return mixIn;
    return Ref::steal(PyTuple_Pack(2, node.get(), mixIn.get()));
}

inline Ref nodeAnnotations(std::initializer_list<NodeProperty> properties) {
    Ref props = Ref::steal(PyImport_ImportModule("bpy.props"));
    Ref annotations = Ref::steal(PyDict_New());
    if (!props || !annotations) return Ref();
    for (const NodeProperty& property : properties) {
        Ref constructor = Ref::steal(PyObject_GetAttrString(props.get(), property.constructor));
        Ref keywords = makeKeywords(property.keywords);
        Ref empty = Ref::steal(PyTuple_New(0));
        if (!constructor || !keywords || !empty) return Ref();
        Ref made = Ref::steal(PyObject_Call(constructor.get(), empty.get(), keywords.get()));
        if (!made || PyDict_SetItemString(annotations.get(), property.name, made.get()) < 0) return Ref();
    }
    return annotations;
}

inline Ref nodeNamespace(PyObject* module, const NodeClass& node) {
    Ref space = Ref::steal(PyDict_New());
    Ref moduleName = Ref::steal(PyObject_GetAttrString(module, "__name__"));
    Ref idName = Ref::steal(PyUnicode_FromFormat("kv_%s", node.name));
    Ref label = Ref::steal(PyUnicode_FromString(node.label));
    Ref annotations = nodeAnnotations(node.properties);
    if (!space || !moduleName || !idName || !label || !annotations) return Ref();
    if (PyDict_SetItemString(space.get(), "__module__", moduleName.get()) < 0 ||
        PyDict_SetItemString(space.get(), "bl_idname", idName.get()) < 0 ||
        PyDict_SetItemString(space.get(), "bl_label", label.get()) < 0 ||
        PyDict_SetItemString(space.get(), "__annotations__", annotations.get()) < 0)
        return Ref();
    for (const NodeAttribute& attribute : node.attributes) {
        Ref value = attribute.value.make();
        if (!value || PyDict_SetItemString(space.get(), attribute.name, value.get()) < 0) return Ref();
    }
    return space;
}

// Method descriptors need the class, so they are added once it exists.
inline bool addNodeMethods(PyObject* cls, const NodeClass& node) {
    auto* type = reinterpret_cast<PyTypeObject*>(cls);
    for (const PyMethodDef* def = node.methods; def != nullptr && def->ml_name != nullptr; ++def) {
        Ref method = Ref::steal(PyDescr_NewMethod(type, const_cast<PyMethodDef*>(def)));
        if (!method || PyObject_SetAttrString(cls, def->ml_name, method.get()) < 0) return false;
    }
    for (const PyMethodDef* def = node.computed; def != nullptr && def->ml_name != nullptr; ++def) {
        Ref getter = Ref::steal(PyDescr_NewMethod(type, const_cast<PyMethodDef*>(def)));
        if (!getter) return false;
        Ref property = Ref::steal(
            PyObject_CallOneArg(reinterpret_cast<PyObject*>(&PyProperty_Type), getter.get()));
        if (!property || PyObject_SetAttrString(cls, def->ml_name, property.get()) < 0) return false;
    }
    return true;
}

}  // namespace detail

// Makes the class and publishes it as the module attribute of its name; false with the error set.
inline bool publishNodeClass(PyObject* module, const NodeClass& node) {
    Ref bases = detail::nodeBases();
    if (!bases) return false;
    Ref space = detail::nodeNamespace(module, node);
    Ref name = Ref::steal(PyUnicode_FromString(node.name));
    if (!space || !name) return false;
    // type() picks the most derived metaclass of the bases, as a class statement does.
    Ref cls = Ref::steal(PyObject_CallFunctionObjArgs(reinterpret_cast<PyObject*>(&PyType_Type),
                                                      name.get(), bases.get(), space.get(), nullptr));
    if (!cls || !detail::addNodeMethods(cls.get(), node)) return false;
    return PyModule_AddObjectRef(module, node.name, cls.get()) == 0;
}

}  // namespace kv
