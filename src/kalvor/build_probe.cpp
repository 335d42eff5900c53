// Importing this module tells the add-on that the native build is present; it holds nothing else.
#include "kit/kit.hpp"

namespace kalvor::build_probe {

inline constexpr char kModule[] = "kalvor.build_probe";

namespace {

constexpr const char* documentation =
    "\nThis module has no content. It just exists to have an easy way to check if\n"
    "the user uses an compiled or uncompiled version of the addon.\n";

bool startUp(PyObject* module) { return PyModule_SetDocString(module, documentation) == 0; }

}  // namespace
}  // namespace kalvor::build_probe

KV_MODULE(build_probe, kalvor::build_probe)
