// The add-on's socket calls as a node's native create() makes them:
//
//   kv::newInput(self, "Float", "Factor", "factor", {{"value", 1}})
//   kv::newInputGroup(self, useList.get(), {"Float", "A", "a"}, {"Float List", "A", "a"})
//
// Each returns the socket the framework made (a new reference), or null with the error set.
#pragma once
#include "kit/nodes/calls.hpp"

namespace kv {

// (data type, name, identifier) and, when given, a dict of socket options, as newInputGroup takes it.
struct SocketDescription {
    const char* dataType;
    const char* name;
    const char* identifier;
    Keywords options = {};
};

namespace detail {

inline Ref describe(const SocketDescription& description) {
    if (description.options.size() == 0)
        return Ref::steal(Py_BuildValue("(sss)", description.dataType, description.name,
                                        description.identifier));
    Ref options = makeKeywords(description.options);
    if (!options) return options;
    return Ref::steal(Py_BuildValue("(sssO)", description.dataType, description.name,
                                    description.identifier, options.get()));
}

inline Ref newSocket(PyObject* node, const char* method, const char* dataType, const char* name,
                     const char* identifier, Keywords options) {
    Ref args = Ref::steal(Py_BuildValue("(sss)", dataType, name, identifier));
    if (!args) return args;
    Ref keywords = makeKeywords(options);
    if (!keywords) return keywords;
    return callMethodWith(node, method, args.get(), keywords.get());
}

inline Ref newGroup(PyObject* node, const char* method, PyObject* selector,
                    const SocketDescription& single, const SocketDescription& list) {
    Ref singleDescription = describe(single);
    Ref listDescription = describe(list);
    if (!singleDescription || !listDescription) return Ref();
    Ref args = Ref::steal(PyTuple_Pack(3, selector, singleDescription.get(), listDescription.get()));
    return callMethodWith(node, method, args.get(), nullptr);
}

}  // namespace detail

inline Ref newInput(PyObject* node, const char* dataType, const char* name, const char* identifier,
                    Keywords options = {}) {
    return detail::newSocket(node, "newInput", dataType, name, identifier, options);
}

inline Ref newOutput(PyObject* node, const char* dataType, const char* name, const char* identifier) {
    return detail::newSocket(node, "newOutput", dataType, name, identifier, {});
}

// `selector` is the value of the property that picks the list description when true.
inline Ref newInputGroup(PyObject* node, PyObject* selector, const SocketDescription& single,
                         const SocketDescription& list) {
    return detail::newGroup(node, "newInputGroup", selector, single, list);
}

inline Ref newOutputGroup(PyObject* node, PyObject* selector, const SocketDescription& single,
                          const SocketDescription& list) {
    return detail::newGroup(node, "newOutputGroup", selector, single, list);
}

inline bool setRange(PyObject* socket, NodeValue minValue, NodeValue maxValue) {
    Ref low = minValue.make();
    Ref high = maxValue.make();
    if (!low || !high) return false;
    Ref args = Ref::steal(PyTuple_Pack(2, low.get(), high.get()));
    return static_cast<bool>(detail::callMethodWith(socket, "setRange", args.get(), nullptr));
}

}  // namespace kv
