// kalvor.math.quaternion: carries the declaration of the shared Quaternion (w, x, y, z) for the
// modules that store or convert quaternions. Nothing is published and nothing binds it.
#include "kalvor/math/types.hpp"

#include "kit/kit.hpp"

namespace kalvor::quaternion {

inline constexpr char kModule[] = "kalvor.math.quaternion";

namespace {

bool startUp(PyObject*) { return true; }

}  // namespace
}  // namespace kalvor::quaternion

KV_MODULE(quaternion, kalvor::quaternion)
