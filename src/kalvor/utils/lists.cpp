#include "kalvor/utils/lists.hpp"

#include "kit/kit.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kalvor::lists {
namespace {

// floor(x) as a signed 64-bit integer; out of range saturates (and NaN gives 0) rather than being
// undefined, since a caller's parameter can be anything.
long floorToLong(float x) {
    float floored = std::floor(x);
    constexpr float limit = 9223372036854775808.0f;  // 2^63
    if (!(floored == floored)) return 0;
    if (floored <= -limit) return std::numeric_limits<long>::min();
    if (floored >= limit) return std::numeric_limits<long>::max();
    return static_cast<long>(floored);
}

// Index sums wrap instead of overflowing; the results are only meaningful for the valid domain.
constexpr long wrappingAdd(long a, long b) {
    return static_cast<long>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

void findListSegment_LowLevel(long amount, int cyclic, float parameter, long* index, float* factor) {
    if (cyclic) {
        if (parameter < 1.0f) {
            float x = static_cast<float>(amount) * parameter;
            long i = floorToLong(x);
            index[0] = i;
            index[1] = i < wrappingAdd(amount, -1) ? wrappingAdd(i, 1) : 0;
            *factor = x - static_cast<float>(i);
        } else {
            index[0] = wrappingAdd(amount, -1);
            index[1] = 0;
            *factor = 1.0f;
        }
    } else {
        if (parameter < 1.0f) {
            float x = static_cast<float>(wrappingAdd(amount, -1)) * parameter;
            long i = floorToLong(x);
            index[0] = i;
            index[1] = wrappingAdd(i, 1);
            *factor = x - static_cast<float>(i);
        } else {
            index[0] = wrappingAdd(amount, -2);
            index[1] = wrappingAdd(amount, -1);
            *factor = 1.0f;
        }
    }
}

PyObject* findListSegment(long amount, int cyclic, float parameter) {
    long index[2];
    float factor;
    findListSegment_LowLevel(amount, cyclic, parameter, index, &factor);
    kv::Ref indices = kv::Ref::steal(Py_BuildValue("[ll]", index[0], index[1]));
    if (!indices) return nullptr;
    return Py_BuildValue("(Od)", indices.get(), static_cast<double>(factor));
}

constexpr kv::Signature<3> findListSegmentSignature{"findListSegment",
                                                    {"amount", "cyclic", "parameter"}, 3};

PyObject* pyFindListSegment(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> bound;
    if (!findListSegmentSignature.bind(args, nargs, kwnames, bound)) return nullptr;
    std::int64_t amount;
    bool cyclic;
    float parameter;
    if (!kv::toInt64(bound[0], amount) || !kv::toTruth(bound[1], cyclic) ||
        !kv::toFloat(bound[2], parameter))
        return nullptr;
    return findListSegment(amount, cyclic, parameter);
}

PyMethodDef methods[] = {
    {"findListSegment", kv::method<pyFindListSegment>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<findListSegmentSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (PyModule_AddFunctions(module, methods) < 0) return false;
    kv::Exports exports(module);
    return exports.function<FindListSegmentLowLevel>("findListSegment_LowLevel",
                                                     findListSegment_LowLevel) &&
           exports.function<FindListSegment>("findListSegment", findListSegment);
}

}  // namespace
}  // namespace kalvor::lists

KV_MODULE(lists, kalvor::lists)
