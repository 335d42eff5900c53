/*
 * Turns an element's distance from an origin into a strength through the RadialFalloff type, and
 * offers that type as a node. startUp first fetches the base class and two math functions from
 * sibling modules, because initialise and evaluate call through those pointers without checking
 * them. construct zeroes the fields, initialise converts size and width into a distance band and
 * seals the object, and evaluate then reads the stored band for an element that must point to a
 * Vector3.
 */
#include "kalvor/nodes/falloff/radial_falloff.hpp"

#include "kalvor/math/conversion.hpp"
#include "kalvor/math/vector.hpp"
#include "kalvor/nodes/falloff/falloff_node.hpp"
#include "kit/kit.hpp"

namespace kalvor::radial_falloff {
namespace {

using falloff_core::BaseFalloffObject;

PyTypeObject radialFalloffType =
    kv::makeType(kv::qualified<kModule, "RadialFalloff">, sizeof(RadialFalloffObject));
falloff_core::LeafClass leaf;
conversion::Setter<Vector3>* setVector3 = nullptr;
vector::DistanceFunction* distanceVec3 = nullptr;

kv::Constant location{kv::intern<"Location">};

RadialFalloffObject* self(PyObject* object) { return reinterpret_cast<RadialFalloffObject*>(object); }

double evaluate(BaseFalloffObject* falloff, void* element, std::int64_t) {
    auto* radial = reinterpret_cast<RadialFalloffObject*>(falloff);
    double distance = distanceVec3(&radial->origin, static_cast<Vector3*>(element));
    // For a band from 2 to 6 the factor is 0.25, so distance 2 gives 1, distance 3 gives 1 - 1 *
    // 0.25 = 0.75, and distance 7 gives 0.
    if (distance <= radial->minDistance) return 1.0;
    if (distance <= radial->maxDistance) {
        // An infinite band at a distance that overflows gives inf * 0; the falloff promises
        // [0, 1], so that NaN becomes 0 like a NaN distance.
        double strength = 1.0 - (distance - radial->minDistance) * radial->factor;
        return strength > 0.0 ? strength : 0.0;
    }
    return 0.0;  // beyond the band, or a NaN distance
}

PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* object = leaf.allocate(type, args, kwargs);
    if (object == nullptr) return nullptr;
    RadialFalloffObject* falloff = self(object);
    falloff->origin = {0.0f, 0.0f, 0.0f};
    // With these zeros, an object that initialise never filled gives 1 exactly at the origin and 0
    // elsewhere.
    falloff->factor = falloff->minDistance = falloff->maxDistance = 0.0;
    return object;
}

constexpr kv::Signature<3> signature{"RadialFalloff", {"vector", "size", "falloffWidth"}, 3};

int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    if (!falloff_core::refuseSealed(object)) return -1;
    std::array<PyObject*, 3> bound;
    double size, width;
    if (!signature.bind(args, kwargs, bound) || !kv::toDouble(bound[1], size) ||
        !kv::toDouble(bound[2], width))
        return -1;
    // A negative width puts the band below the size instead of above it.
    if (width < 0) {
        size += width;
        width = -width;
    }
    double minDistance = size;
    double maxDistance = size + width;
    // A zero width would mean dividing by zero, so the inner edge moves in slightly: size 5 gives
    // a band from 4.99999 to 5, in effect a hard edge.
    if (minDistance == maxDistance) minDistance -= 0.00001;
    double band = maxDistance - minDistance;
    // For a very large size, such as 1e12, subtracting 0.00001 is lost to rounding and the band is
    // still zero.
    if (band == 0.0) {
        PyErr_SetString(PyExc_ZeroDivisionError, "float division");
        return -1;
    }
    // The vector is converted into a local first, so a bad argument leaves the object's fields as
    // they were.
    Vector3 origin;
    kv::Ref filled = kv::Ref::steal(setVector3(&origin, bound[0]));
    if (!filled) return -1;
    RadialFalloffObject* falloff = self(object);
    falloff->origin = origin;
    falloff->factor = 1.0 / band;
    falloff->minDistance = minDistance;
    falloff->maxDistance = maxDistance;
    Py_SETREF(falloff->base.dataType, Py_NewRef(location.get()));
    // This can be constant because evaluate's three returns stay within 0 and 1 whatever the
    // arguments were.
    falloff->base.base.clamped = 1;
    falloff_core::seal(object);
    return 0;
}

// The node: origin, size and band width in, the falloff out.
PyObject* pyCreate(PyObject* node, PyObject*) {
    if (!kv::newInput(node, "Vector", "Origin", "origin") || !kv::newInput(node, "Float", "Size", "size") ||
        !kv::newInput(node, "Float", "Falloff Width", "falloffWidth", {{"value", 4}}) ||
        !kv::newOutput(node, "Falloff", "Falloff", "falloff"))
        return nullptr;
    return kv::newNone();
}

constexpr kv::Signature<3> executeSignature{"execute", {"origin", "size", "falloffWidth"}, 3};
const PyMethodDef* const nodeMethods =
    falloff_node::nodeMethods<pyCreate, &radialFalloffType, executeSignature>;

bool startUp(PyObject* module) {
    radialFalloffType.tp_doc = kv::classDoc<signature>;
    if (!kv::makeConstants({&location})) return false;
    kv::Sibling falloffCore(falloff_core::kModule);
    if (!leaf.define(falloffCore, radialFalloffType, evaluate, kv::slot<construct>(), kv::slot<initialise>()))
        return false;
    kv::Sibling conversionModule(conversion::kModule);
    kv::Sibling vectorModule(vector::kModule);
    // Both pointers must be filled before the type is published, as from then on Python code can
    // create and evaluate falloffs.
    if (!conversionModule.function("setVector3", setVector3) ||
        !vectorModule.function("distanceVec3", distanceVec3))
        return false;
    if (!kv::publishType(module, &radialFalloffType, "RadialFalloff", &leaf.table)) return false;
    return kv::publishNodeClass(module, {.name = "RadialFalloffNode",
                                         .label = "Radial Falloff",
                                         .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::radial_falloff

KV_MODULE(radial_falloff, kalvor::radial_falloff)
