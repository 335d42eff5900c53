// What the random nodes share: a node seed of their own, drawn anew from the interpreter's random
// module when a node is made and when it is copied; the createList switch and the row that draws
// both; and the interpreter-integer arithmetic, once per call, that limits the count and mixes the
// two seeds into a start seed.
#pragma once
#include "kit/kit.hpp"

#include <cstdint>

namespace kalvor::random_node {

inline constexpr long kMaxCount = 2147483647;     // 2^31 − 1 elements at most
inline constexpr long kSeedModulus = 2147483647;  // start seeds run from 0 to kSeedModulus − 1

// Element k's seed: startSeed + k wrapping in 32 bits, so past 2^31 − 1 the seeds go on at −2^31.
constexpr int elementSeed(std::uint32_t startSeed, std::int64_t index) {
    return static_cast<int>(startSeed + static_cast<std::uint32_t>(index));
}

template <long Value>
PyObject* integer() {
    return PyLong_FromLong(Value);
}

inline kv::Constant nodeSeedName{kv::intern<"nodeSeed">};
inline kv::Constant createListName{kv::intern<"createList">};
inline kv::Constant randomizeName{kv::intern<"randomizeNodeSeed">};
inline kv::Constant randomName{kv::intern<"random">};
inline kv::Constant zero{integer<0>};
inline kv::Constant hundred{integer<100>};
inline kv::Constant maxCount{integer<kMaxCount>};
inline kv::Constant seedModulus{integer<kSeedModulus>};
// The interpreter's own module; each node imports it where its start-up does.
inline kv::Constant randomModule{kv::importedModule<"random">};

inline bool makeNames() {
    return kv::makeConstants({&nodeSeedName, &createListName, &randomizeName, &randomName, &zero, &hundred,
                              &maxCount, &seedModulus});
}

inline bool wantsList(PyObject* node, bool& out) {
    kv::Ref flag = kv::Ref::steal(PyObject_GetAttr(node, createListName.get()));
    return flag && kv::toTruth(flag.get(), out);
}

// int(random.random() * 100): truncated toward zero, 0 to 99, from the interpreter's shared generator.
inline PyObject* pyRandomizeNodeSeed(PyObject* node, PyObject*) {
    kv::Ref drawn = kv::Ref::steal(PyObject_CallMethodNoArgs(randomModule.get(), randomName.get()));
    if (!drawn) return nullptr;
    kv::Ref scaled = kv::Ref::steal(PyNumber_Multiply(drawn.get(), hundred.get()));
    if (!scaled) return nullptr;
    kv::Ref seed = kv::Ref::steal(PyNumber_Long(scaled.get()));
    if (!seed || PyObject_SetAttr(node, nodeSeedName.get(), seed.get()) < 0) return nullptr;
    return kv::newNone();
}

// setup() and duplicate(sourceNode): the node's own randomizeNodeSeed, looked up on it so that a
// subclass's override runs; None, whatever the override returns.
inline PyObject* redraw(PyObject* node) {
    kv::Ref done = kv::Ref::steal(PyObject_CallMethodNoArgs(node, randomizeName.get()));
    return done ? kv::newNone() : nullptr;
}

inline PyObject* pySetup(PyObject* node, PyObject*) { return redraw(node); }

inline PyObject* pyDuplicate(PyObject* node, PyObject*) { return redraw(node); }

// One row: the node seed, then the createList switch as an icon.
inline PyObject* pyDraw(PyObject* node, PyObject* layout) {
    kv::Ref row = kv::subLayout(layout, "row", {{"align", true}});
    if (!row || !kv::drawProperty(row.get(), node, nodeSeedName.get(), {{"text", "Node Seed"}}) ||
        !kv::drawProperty(row.get(), node, createListName.get(), {{"text", ""}, {"icon", "LINENUMBERS_ON"}}))
        return nullptr;
    return kv::newNone();
}

// min(max(count, 0), kMaxCount) by the interpreter's comparisons, so counts of any size are
// limited: `count` itself or one of the bounds, borrowed; null with the error set. What the result
// becomes as a length is each node's own.
inline PyObject* limitedCount(PyObject* count) {
    int negative = PyObject_RichCompareBool(zero.get(), count, Py_GT);
    if (negative < 0) return nullptr;
    if (negative) return zero.get();
    int tooMany = PyObject_RichCompareBool(maxCount.get(), count, Py_LT);
    if (tooMany < 0) return nullptr;
    return tooMany ? maxCount.get() : count;
}

// Sets the error for a seed that is no number, named `name`.
using Refusal = void(PyObject* value, const char* name);

// One node's start seed: (seed × seedFactor + nodeSeed × nodeSeedFactor) mod kSeedModulus.
struct Mixing {
    kv::Constant seedFactor;
    kv::Constant nodeSeedFactor;
    // A seed must be a number before it is multiplied: a sequence would be repeated the factor's
    // number of times (a text of a few kilobytes asks for gigabytes) before the sum refuses it.
    Refusal* refuse;

    bool make() { return seedFactor.make() && nodeSeedFactor.make(); }

    kv::Ref times(PyObject* value, const kv::Constant& factor, const char* name) const {
        if (!PyNumber_Check(value)) {
            refuse(value, name);
            return kv::Ref();
        }
        return kv::Ref::steal(PyNumber_Multiply(value, factor.get()));
    }

    // In the interpreter's exact integers, the remainder floored, with nodeSeed read from the node
    // now; what the remainder becomes as a 32-bit seed is each node's own.
    kv::Ref startSeed(PyObject* node, PyObject* seed) const {
        kv::Ref seedTerm = times(seed, seedFactor, "seed");
        if (!seedTerm) return seedTerm;
        kv::Ref nodeSeed = kv::Ref::steal(PyObject_GetAttr(node, nodeSeedName.get()));
        if (!nodeSeed) return nodeSeed;
        kv::Ref nodeSeedTerm = times(nodeSeed.get(), nodeSeedFactor, "nodeSeed");
        if (!nodeSeedTerm) return nodeSeedTerm;
        kv::Ref sum = kv::Ref::steal(PyNumber_Add(seedTerm.get(), nodeSeedTerm.get()));
        if (!sum) return sum;
        return kv::Ref::steal(PyNumber_Remainder(sum.get(), seedModulus.get()));
    }
};

}  // namespace kalvor::random_node
