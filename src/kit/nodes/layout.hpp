// The layout calls of a node's draw: layout.prop(node, property, **options) and the sub-layouts
// layout.row(**options) and layout.column(**options). The host's layout takes its options by
// keyword only.
#pragma once
#include "kit/nodes/calls.hpp"

namespace kv {

// False with the error set.
inline bool drawProperty(PyObject* layout, PyObject* node, PyObject* property, Keywords options = {}) {
    return static_cast<bool>(callMethod(layout, "prop", {node, property}, options));
}

// `kind` is "row" or "column"; the new layout, or null with the error set.
inline Ref subLayout(PyObject* layout, const char* kind, Keywords options = {}) {
    return callMethod(layout, kind, {}, options);
}

}  // namespace kv
