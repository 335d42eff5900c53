/*
 * Rearranges a list into an order driven by a seed, with one routine for each of three kinds of
 * list. shuffle obtains the routine that fits dataType from getShuffleFunction and calls it with
 * the list and the seed. Typed lists are permuted in place as raw bytes, and Python lists go
 * through the random module, also in place. Polygon lists send a list of indices down the
 * typed-list route and return what the polygon table builds from that order. The bound types,
 * function pointers and imported objects are file-level state, so startUp has to succeed before a
 * shuffle runs.
 */
#include "kalvor/algorithms/lists/shuffle.hpp"

#include "kalvor/algorithms/lists/dispatch.hpp"
#include "kalvor/algorithms/random.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"

#include <climits>
#include <cstdint>
#include <cstring>

namespace kalvor::shuffle {
namespace {

namespace la = list_algorithms;
using rawlist::RawListObject;

la::Selection selection;
core_lists::ListClass<unsigned long> ulongLists;
// Null until startUp binds it; fisherYates calls it without a check.
random::UniformRandomInteger* uniformRandomInteger = nullptr;

kv::Constant randomModule{kv::importedModule<"random">};
kv::Constant getSocketClass{kv::imported<kv::host::kSocketsInfo, "getSocketClass">};

kv::Constant randomName{kv::intern<"random">};
kv::Constant seedName{kv::intern<"seed">};
kv::Constant shuffleName{kv::intern<"shuffle">};
kv::Constant shuffleRawListName{kv::intern<"shuffle_RawList">};

// Multiplier that shuffle_RawList hands to reduceSeed: seed 7 gives 7 · 345722341 mod (2^31 − 1) =
// 272572740. A different factor changes the order that a given seed produces for typed and polygon
// lists, but not for Python lists.
constexpr long long kSeedFactor = 345722341;

// The module, whose attributes random and shuffle_RawList are read at each call; and the published
// variants, which the selector hands out as they are.
PyObject* moduleObject = nullptr;
la::Variants variants;

// Elements of a size known here are exchanged by copies of that constant size (plain moves);
// Size 0 stands for any other size.
template <std::size_t Size>
void fisherYates(char* data, std::int32_t n, std::size_t size, std::int32_t reducedSeed, char* scratch) {
    const std::size_t bytes = Size != 0 ? Size : size;
    for (std::int32_t i = n - 1; i >= 0; --i) {
        // Each position draws with its own seed: for n = 3 and reducedSeed 10 these are 12, 11 and
        // 10. The sum is formed unsigned because a signed overflow would be undefined; 2147483646
        // + 2 wraps to -2147483648 instead.
        const auto seed = static_cast<std::int32_t>(static_cast<std::uint32_t>(reducedSeed) +
                                                    static_cast<std::uint32_t>(i));
        std::int32_t j = uniformRandomInteger(seed, 0, i);
        if (j < 0 || j > i) j = j < 0 ? 0 : i;  // an outside generator must not move us off the list
        // Besides saving work, this keeps memcpy from being given the same block as source and
        // destination, which it does not allow. Position 0 always ends here.
        if (j == i) continue;
        char* at = data + static_cast<std::size_t>(i) * bytes;
        char* other = data + static_cast<std::size_t>(j) * bytes;
        std::memcpy(scratch, other, bytes);
        std::memcpy(other, at, bytes);
        std::memcpy(at, scratch, bytes);
    }
}

void shuffleElements(char* data, std::int32_t n, std::size_t size, std::int32_t reducedSeed, char* scratch) {
    // The order does not depend on the branch taken, only the copying speed does. Size 0 lands in
    // the default branch and copies nothing. The index lists of shuffle_PolygonIndexList hold
    // unsigned long, so they take case 4 or case 8, depending on the platform.
    switch (size) {
        case 1: return fisherYates<1>(data, n, size, reducedSeed, scratch);
        case 2: return fisherYates<2>(data, n, size, reducedSeed, scratch);
        case 4: return fisherYates<4>(data, n, size, reducedSeed, scratch);
        case 8: return fisherYates<8>(data, n, size, reducedSeed, scratch);
        case 12: return fisherYates<12>(data, n, size, reducedSeed, scratch);
        case 16: return fisherYates<16>(data, n, size, reducedSeed, scratch);
        case 64: return fisherYates<64>(data, n, size, reducedSeed, scratch);
        default: return fisherYates<0>(data, n, size, reducedSeed, scratch);
    }
}

PyObject* shuffle_RawList(PyObject* myList, PyObject* seed) {
    if (!PyObject_TypeCheck(myList, selection.rawList()))
        return kv::raiseArgumentType("myList", selection.rawList(), myList);
    int reducedSeed;
    // A seed that cannot be reduced ends the call here, before an element has moved.
    if (!reduceSeed(seed, kSeedFactor, reducedSeed)) return nullptr;
    auto* list = reinterpret_cast<RawListObject*>(myList);
    void* data = list->table->getPointer(list);
    const Py_ssize_t length = list->table->getLength(list);
    const int size = list->table->getElementSize(list);
    // Must come before the cast to int32_t below, which would otherwise cut the length short.
    if (length > INT32_MAX)
        return kv::raise(PyExc_OverflowError, "cannot shuffle a list of more than 2147483647 elements");
    // A null pointer is accepted for an empty list, because the loop in fisherYates then starts at
    // -1 and touches no data.
    if (length > 0 && (data == nullptr || size < 0))
        return kv::raise(PyExc_SystemError, "%.200s reports no elements to shuffle",
                         Py_TYPE(myList)->tp_name);
    // Room for one element, the one held back during an exchange; at least one byte is requested
    // even when the size is 0.
    char* scratch = static_cast<char*>(PyMem_Malloc(size > 0 ? static_cast<std::size_t>(size) : 1));
    if (scratch == nullptr) return kv::raiseBare(PyExc_MemoryError);
    shuffleElements(static_cast<char*>(data), static_cast<std::int32_t>(length),
                    static_cast<std::size_t>(size), reducedSeed, scratch);
    PyMem_Free(scratch);
    return Py_NewRef(myList);
}

// The polygons follow the order that shuffling 0 .. n-1 gives, through shuffle_RawList as the module
// holds it now.
PyObject* shuffle_PolygonIndexList(PyObject* myList, PyObject* seed) {
    const auto& polygons = selection.polygons();
    if (!core_lists::argumentOrNone(polygons.type, myList, "myList")) return nullptr;
    // None has no length, so it would fail here with a TypeError and never reach the cast to a
    // polygon list below.
    const Py_ssize_t n = PyObject_Length(myList);
    if (n < 0) return nullptr;
    core_lists::ULongList* newOrder = ulongLists.create(n);
    if (newOrder == nullptr) return nullptr;
    kv::Ref order = kv::Ref::steal(newOrder->object());
    // Start from the identity, 0, 1, 2 and so on, so that shuffling leaves each index in the list
    // exactly once.
    for (Py_ssize_t i = 0; i < newOrder->length; ++i) newOrder->data[i] = static_cast<unsigned long>(i);
    kv::Ref shuffleRawList = la::global(moduleObject, shuffleRawListName.get());
    if (!shuffleRawList) return nullptr;
    PyObject* arguments[] = {order.get(), seed};
    // The result serves only as a success check: the order is read from newOrder, which
    // shuffle_RawList changes in place. A function put in its place on the module has to work in
    // place too, or the polygons keep the identity order.
    kv::Ref shuffled = kv::Ref::steal(PyObject_Vectorcall(shuffleRawList.get(), arguments, 2, nullptr));
    if (!shuffled) return nullptr;
    auto* self = reinterpret_cast<polygon_index_list::PolygonIndexListObject*>(myList);
    return polygons.table->copyWithNewOrder(self, newOrder, false, Py_False);
}

// Reseeds the interpreter-wide generator, as the module's `random` is at the time of the call.
PyObject* shuffle_PythonList(PyObject* myList, PyObject* seed) {
    if (!la::checkPythonList("myList", myList)) return nullptr;
    kv::Ref random = la::global(moduleObject, randomName.get());
    if (!random) return nullptr;
    // The seed is passed on as given, without reduceSeed, so random.seed decides which values are
    // acceptable. It has to run before random.shuffle, whose draws continue from this state.
    kv::Ref seeded = kv::Ref::steal(PyObject_CallMethodOneArg(random.get(), seedName.get(), seed));
    if (!seeded) return nullptr;
    kv::Ref shuffled = kv::Ref::steal(PyObject_CallMethodOneArg(random.get(), shuffleName.get(), myList));
    if (!shuffled) return nullptr;
    return Py_NewRef(myList);
}

// Returns a new reference, which shuffle takes over and releases after the call.
PyObject* getShuffleFunction(PyObject* dataType) {
    return variants.select(selection, getSocketClass.get(), dataType);
}

PyObject* shuffle(PyObject* dataType, PyObject* myList, PyObject* seed) {
    if (!la::checkDataType(dataType)) return nullptr;
    kv::Ref function = kv::Ref::steal(getShuffleFunction(dataType));
    if (!function) return nullptr;
    PyObject* arguments[] = {myList, seed};
    return PyObject_Vectorcall(function.get(), arguments, 2, nullptr);
}

// ---- Python faces

PyObject* pyGetShuffleFunction(PyObject*, PyObject* dataType) { return getShuffleFunction(dataType); }

// Each signature serves twice: pyBound uses it for the argument binding and functionDoc for the
// documentation in the method table.
constexpr kv::Signature<3> shuffleSignature{"shuffle", {"dataType", "myList", "seed"}, 3};
constexpr kv::Signature<2> pythonListSignature{"shuffle_PythonList", {"myList", "seed"}, 2};
constexpr kv::Signature<2> rawListSignature{"shuffle_RawList", {"myList", "seed"}, 2};
constexpr kv::Signature<2> polygonListSignature{"shuffle_PolygonIndexList", {"myList", "seed"}, 2};

constexpr auto pyShuffle = la::pyBound<3, shuffleSignature, shuffle>;
constexpr auto pyShuffle_PythonList = la::pyBound<2, pythonListSignature, shuffle_PythonList>;
constexpr auto pyShuffle_RawList = la::pyBound<2, rawListSignature, shuffle_RawList>;
constexpr auto pyShuffle_PolygonIndexList = la::pyBound<2, polygonListSignature, shuffle_PolygonIndexList>;

PyMethodDef methods[] = {
    {"getShuffleFunction", kv::method<pyGetShuffleFunction>(), METH_O, nullptr},
    {"shuffle", kv::method<pyShuffle>(), la::kFastcall, kv::functionDoc<shuffleSignature>},
    {"shuffle_PythonList", kv::method<pyShuffle_PythonList>(), la::kFastcall,
     kv::functionDoc<pythonListSignature>},
    {"shuffle_RawList", kv::method<pyShuffle_RawList>(), la::kFastcall, kv::functionDoc<rawListSignature>},
    {"shuffle_PolygonIndexList", kv::method<pyShuffle_PolygonIndexList>(), la::kFastcall,
     kv::functionDoc<polygonListSignature>},
    {nullptr, nullptr, 0, nullptr},
};

// The chain stops at the first step that fails. variants.keep comes last because it refers by name
// to functions that PyModule_AddFunctions has to put into the module first.
bool startUp(PyObject* module) {
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling randomValues(random::kModule);
    moduleObject = Py_NewRef(module);  // kept for the life of the process
    return selection.bind() && ulongLists.bind(coreLists, "ULongList") &&
           randomValues.function("uniformRandomInteger", uniformRandomInteger) &&
           kv::makeConstants({&randomName, &seedName, &shuffleName, &shuffleRawListName}) &&
           la::bindImports(module, {{"random", &randomModule}, {"getSocketClass", &getSocketClass}}) &&
           PyModule_AddFunctions(module, methods) == 0 &&
           variants.keep(module, "shuffle_PythonList", "shuffle_RawList", "shuffle_PolygonIndexList");
}

}  // namespace
}  // namespace kalvor::shuffle

KV_MODULE(shuffle, kalvor::shuffle)
