// A method of a host object called by name with keyword options, as a node's native create and
// draw call the framework and the layout:
//
//   kv::callMethod(layout, "row", {}, {{"align", true}})            layout.row(align=True)
//   kv::callMethod(row, "prop", {node, name}, {{"text", ""}})       row.prop(node, name, text="")
//
// A new reference to the result, or null with the error set.
#pragma once
#include "kit/nodes/value.hpp"

#include <initializer_list>

namespace kv {

namespace detail {

// owner.method(*args, **keywords) with the tuple and the dict (or null) made; a null `args`, from
// an allocation that failed, is passed on as the failure.
inline Ref callMethodWith(PyObject* owner, const char* method, PyObject* args, PyObject* keywords) {
    if (args == nullptr) return Ref();  // no look-up, which may run Python, with the error pending
    Ref bound = Ref::steal(PyObject_GetAttrString(owner, method));
    if (!bound) return bound;
    return Ref::steal(PyObject_Call(bound.get(), args, keywords));
}

}  // namespace detail

// A null argument, from a call before that failed, is that failure.
inline Ref callMethod(PyObject* owner, const char* method, std::initializer_list<PyObject*> arguments = {},
                      Keywords options = {}) {
    Ref args = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(arguments.size())));
    if (!args) return args;
    Py_ssize_t at = 0;
    for (PyObject* argument : arguments) {
        if (argument == nullptr) return Ref();
        PyTuple_SET_ITEM(args.get(), at++, Py_NewRef(argument));
    }
    Ref keywords = makeKeywords(options);
    if (!keywords) return keywords;
    return detail::callMethodWith(owner, method, args.get(), keywords.get());
}

}  // namespace kv
