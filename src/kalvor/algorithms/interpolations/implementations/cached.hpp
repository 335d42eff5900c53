// CachedInterpolation: another curve sampled once into a table, then interpolated linearly in it.
// The table is live (the `cache` property hands it out), so every evaluation reads its buffer and
// length afresh and never reads past them.
#pragma once
#include "kalvor/algorithms/interpolations/implementations/classes.hpp"

#include <algorithm>

namespace kalvor::implementations {
namespace {

// A new list of `resolution` samples at i / (resolution - 1). The curve may run scripting-side code
// between samples; the list is not reachable from there, and its length is checked all the same.
kv::Ref sample(InterpolationCoreObject* original, std::int32_t resolution) {
    DoubleList* list = doubleList.create(resolution);
    kv::Ref owner = kv::Ref::steal(reinterpret_cast<PyObject*>(list));
    if (!owner) return owner;
    double last = static_cast<double>(resolution - 1);
    for (std::int32_t i = 0; i < resolution; ++i) {
        double value = original->evaluate(static_cast<double>(i) / last);
        if (i < list->length) list->data[i] = value;
    }
    return owner;
}

// A new table replaces the old one only once it is complete.
PyObject* updateCache(CachedInterpolationObject* self) {
    kv::Ref original = kv::Ref::borrow(reinterpret_cast<PyObject*>(self->original));
    kv::Ref fresh = sample(reinterpret_cast<InterpolationCoreObject*>(original.get()), self->resolution);
    if (!fresh) return nullptr;
    auto* old = self->cache;
    self->cache = reinterpret_cast<DoubleList*>(fresh.release());
    Py_XDECREF(reinterpret_cast<PyObject*>(old));
    return kv::newNone();
}

// Below 0 (reachable natively) the first sample; at 1, above it and for NaN the segment search gives
// the last segment with factor 1. Indices past a shortened table fall on its last sample, and an
// emptied table gives 0.
double evaluateCached(InterpolationCoreObject* self, double x) {
    auto& cached = as<CachedInterpolationObject>(self);
    const DoubleList* cache = cached.cache;
    Py_ssize_t length = cache->length;
    if (length <= 0) return 0.0;
    const double* samples = cache->data;
    float parameter = kv::narrowToFloat(x);
    if (parameter < 0.0f) return samples[0];
    long index[2];
    float factor;
    findListSegment_LowLevel(cached.resolution, 0, parameter, index, &factor);
    Py_ssize_t last = length - 1;
    double lower = samples[std::clamp<Py_ssize_t>(index[0], 0, last)];
    double upper = samples[std::clamp<Py_ssize_t>(index[1], 0, last)];
    double f = factor;
    return (1.0 - f) * lower + f * upper;
}

struct Cached {
    using Layout = CachedInterpolationObject;
    struct Prepared {
        kv::Ref original, cache;
        std::int32_t resolution;
    };
    static bool prepare(PyTypeObject* type, PyObject* args, PyObject* kwargs, Prepared& prepared) {
        std::array<PyObject*, 2> bound;
        std::int32_t resolution = 100;
        if (!bindArguments(type, args, kwargs, std::array{"original", "resolution"}, 1, bound) ||
            (bound[1] != nullptr && !toInt32(bound[1], resolution)) ||
            !isCurveArgument(bound[0], "original"))
            return false;
        prepared.original = kv::Ref::borrow(bound[0]);
        prepared.resolution = std::max<std::int32_t>(resolution, 2);
        prepared.cache = sample(reinterpret_cast<InterpolationCoreObject*>(bound[0]), prepared.resolution);
        return static_cast<bool>(prepared.cache);
    }
    static void store(Layout& self, Prepared& prepared) {
        self.original = reinterpret_cast<InterpolationCoreObject*>(prepared.original.release());
        self.cache = reinterpret_cast<DoubleList*>(prepared.cache.release());
        self.resolution = prepared.resolution;
    }
    static std::int32_t clamped(Layout&) { return 0; }
};

// The table itself, the same object on every access.
PyObject* getCache(PyObject* object, void*) {
    return Py_NewRef(reinterpret_cast<PyObject*>(as<CachedInterpolationObject>(object).cache));
}

PyGetSetDef cachedMembers[] = {
    {"cache", kv::slot<getCache>(), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace
}  // namespace kalvor::implementations
