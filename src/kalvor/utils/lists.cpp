/*
 * Gives the segment lookup of findSegment to both native callers and Python. The Python entry
 * converts its three arguments and calls findListSegment, which runs the low-level function and
 * packs its two indices and factor into a tuple. At load, startUp adds the Python method and
 * exports the two native functions by name.
 */
#include "kalvor/utils/lists.hpp"

#include "kalvor/utils/lists/segment.hpp"

#include "kit/kit.hpp"

#include <cstdint>

namespace kalvor::lists {
namespace {

void findListSegment_LowLevel(long amount, int cyclic, float parameter, long* index, float* factor) {
    findSegment(amount, cyclic, parameter, index, factor);
}

PyObject* findListSegment(long amount, int cyclic, float parameter) {
    long index[2];
    float factor;
    findListSegment_LowLevel(amount, cyclic, parameter, index, &factor);
    kv::Ref indices = kv::Ref::steal(Py_BuildValue("[ll]", index[0], index[1]));
    if (!indices) return nullptr;
    // Cyclic with amount 4 and parameter 0.875: x is 3.5, so the segment runs from 3 back to 0 and
    // the result is ([3, 0], 0.5). "O" takes its own reference to the list, and indices then drops
    // the first one.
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
    // The first failed conversion skips the rest and returns null.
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
