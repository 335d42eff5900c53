// kalvor.math.quaternion: carries the declaration of the shared Quaternion (w, x, y, z) for the
// modules that store or convert quaternions. Nothing is published and nothing binds it.
#include "kalvor/math/types.hpp"

#include "kit/kit.hpp"

namespace {

PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT, "kalvor.math.quaternion", nullptr, -1, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit_quaternion() {
    return kv::startModule(&moduleDef, [](PyObject*) { return true; });
}
