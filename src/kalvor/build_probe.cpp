// Importing this module tells the add-on that the native build is present; it holds nothing else.
#include "kit/kit.hpp"

namespace {

constexpr const char* documentation =
    "\nThis module has no content. It just exists to have an easy way to check if\n"
    "the user uses an compiled or uncompiled version of the addon.\n";

PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT, "kalvor.build_probe", documentation, -1, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit_build_probe() {
    return kv::startModule(&moduleDef, [](PyObject*) { return true; });
}
