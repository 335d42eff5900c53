/*
 * Picks a given number of distinct elements from a list. Each variant converts the amount and the
 * seed, gets a list of positions from getUniqueIndices and copies the elements at those positions
 * in the way its representation needs. The positions are drawn by one of two methods, depending on
 * how large the amount is against the list, and are then reordered by the module's
 * shuffle_RawList. As that function can be replaced by a script, the variants read every position
 * back through pickAt. startUp has to bind the list classes and the random function before any of
 * this runs.
 */
#include "kalvor/algorithms/lists/sample.hpp"

#include "kalvor/algorithms/lists/dispatch.hpp"
#include "kalvor/algorithms/lists/shuffle.hpp"
#include "kalvor/algorithms/random.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kalvor::sample {
namespace {

namespace la = list_algorithms;
using core_lists::IntegerList;
using rawlist::RawListObject;

la::Selection selection;
// These make the lists of positions: 32-bit integers for drawing and shuffling, and unsigned longs
// for the order handed to a polygon list.
core_lists::ListClass<std::int32_t> integerLists;
core_lists::ListClass<unsigned long> ulongLists;
// A plain function pointer fetched by startUp, so the drawing loops call it directly without going
// through Python.
random::RandomScalar* randomScalar_Positive = nullptr;

// Serves to fill the module attribute of the same name. getUniqueIndices calls whatever that
// attribute holds at the time, not this object.
kv::Constant shuffleRawList{kv::imported<shuffle::kModule, "shuffle_RawList">};
kv::Constant getSocketClass{kv::imported<kv::host::kSocketsInfo, "getSocketClass">};

kv::Constant shuffleRawListName{kv::intern<"shuffle_RawList">};
kv::Constant zero{[] { return PyLong_FromLong(0); }};
kv::Constant lengthKeyword{[] { return Py_BuildValue("(s)", "length"); }};

constexpr long long kSeedFactor = 3566341;
// The natural logarithm of 2; dividing a natural logarithm by it gives the logarithm to base 2.
constexpr double kLn2 = 0.6931471805599453;

// The module, whose attribute shuffle_RawList is read at each call; and the published variants.
PyObject* moduleObject = nullptr;
la::Variants variants;

// Seed arithmetic wraps around in 32 bits.
constexpr std::int32_t wrapped(std::uint32_t value) { return static_cast<std::int32_t>(value); }
// Signed overflow is undefined in C++, so seeds are added and multiplied as unsigned values and
// converted back at the end. A seed of -1 becomes 4294967295, and adding 1 to that gives 0.
constexpr std::uint32_t bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// trunc(fraction × listLength), kept inside the list: a fraction that rounds the product up to the
// length would point past the last element.
std::int32_t positionOf(double fraction, std::int32_t listLength) {
    const double product = fraction * listLength;
    // Written as a negation so that NaN, which fails every comparison, also ends at position 0
    // instead of in an undefined conversion. An ordinary case is 0.5 × 5 = 2.5, which gives
    // position 2.
    if (!(product >= 0)) return 0;
    if (product >= listLength) return listLength - 1;
    return static_cast<std::int32_t>(product);
}

// Rejection: one draw per attempt and a linear scan of the picks so far; the attempt counter runs
// on across positions.
void selectUniqueIndices_Naive(std::int32_t listLength, std::int32_t amount, std::int32_t seed,
                               std::int32_t* indicesOut) {
    // Needs amount <= listLength: with more picks than positions, the inner loop would find every
    // candidate taken and never end.
    std::uint32_t k = 0;
    for (std::int32_t i = 0; i < amount; ++i) {
        for (;;) {
            // Counting each attempt gives a retry at the same i a new seed. With seed 0, the
            // second attempt overall, made at i = 1, asks with 2 × 242243 + 341345 = 825831.
            ++k;
            const double fraction =
                randomScalar_Positive(wrapped(bits(seed) + k * 242243u + bits(i) * 341345u));
            const std::int32_t candidate = positionOf(fraction, listLength);
            bool taken = false;
            // Only the first i entries have been written, so the scan stops there.
            for (std::int32_t m = 0; m < i && !taken; ++m) taken = indicesOut[m] == candidate;
            if (taken) continue;
            indicesOut[i] = candidate;
            break;
        }
    }
}

// Selection sampling: one pass over the positions in increasing order. Once as many are left as are
// to be picked the ratio is 1 and every one is taken, so a generator in [0, 1) ends the pass in the
// list; the bound only guards against one that does not.
bool selectUniqueIndices_ReservoirSampling(std::int32_t listLength, std::int32_t amount, std::int32_t seed,
                                           std::int32_t* indicesOut) {
    // Held as doubles so that the ratio below is a real fraction and not an integer division.
    double elementsToPick = amount, elementsLeft = listLength;
    std::int32_t k = 0;
    for (std::int32_t i = 0; elementsToPick > 0 && i < listLength; ++i) {
        // Picking 2 of 4, position 0 is taken with a ratio of 2/4. Position 1 is then judged by
        // 1/3 if 0 was taken and by 2/3 if not. If both are passed over, the ratio is 2/2 for the
        // rest.
        if (elementsToPick / elementsLeft > randomScalar_Positive(wrapped(bits(seed) + bits(i) * 6745629u))) {
            indicesOut[k++] = i;
            elementsToPick -= 1;
        }
        // Counts down for each position seen, taken or not. It is still at least 1 whenever the
        // division above is made, because i stays below listLength.
        elementsLeft -= 1;
    }
    return k == amount;
}

// `amount` distinct positions below listLength, in the order the module's shuffle_RawList leaves.
PyObject* getUniqueIndices(std::int32_t listLength, std::int32_t amount, std::int32_t seed) {
    // sample_PolygonIndexList relies on this test for its range, as it makes no check of its own
    // before the call.
    if (amount < 0 || amount > listLength)
        return kv::raise(PyExc_ValueError, "amount has to be >= 0 and < listLength");
    IntegerList* created = integerLists.create(amount);
    if (created == nullptr) return nullptr;
    // From here `indices` owns the new list, and `created` only points into it; each early return
    // below frees it.
    kv::Ref indices = kv::Ref::steal(created->object());
    // Leaving here also keeps zero out of the logarithms: a positive amount means that listLength
    // is positive too.
    if (amount == 0) return indices.release();  // nothing drawn, nothing shuffled
    // a > b amounts to listLength > amount² / 16. For a list of 1000, an amount of 100 gives 625
    // and is drawn by rejection, while 200 gives 2500 and takes the single pass. Rejection slows
    // down as picks pile up, since each attempt scans all earlier ones.
    const double a = std::log(listLength) / kLn2;
    const double b = (std::log(amount) / kLn2 - 2.0) * 2;
    if (a > b)
        selectUniqueIndices_Naive(listLength, amount, seed, created->data);
    else if (!selectUniqueIndices_ReservoirSampling(listLength, amount, seed, created->data))
        return kv::raise(PyExc_SystemError, "the random fractions left positions unpicked");
    // The length and the amount are mixed in, so the shuffle does not simply reuse the caller's
    // seed. Seed 1, length 10 and amount 3 give 432 + 52430 + 19035 = 71897.
    const std::int32_t shuffleSeed =
        wrapped(bits(seed) * 432u + bits(listLength) * 5243u + bits(amount) * 6345u);
    kv::Ref shuffle = la::global(moduleObject, shuffleRawListName.get());
    kv::Ref seedObject = kv::Ref::steal(PyLong_FromLong(shuffleSeed));
    if (!shuffle || !seedObject) return nullptr;
    PyObject* arguments[] = {indices.get(), seedObject.get()};
    // What the function returns is dropped apart from the error check. It is expected to reorder
    // `indices` in place, and that list is the result.
    kv::Ref shuffled = kv::Ref::steal(PyObject_Vectorcall(shuffle.get(), arguments, 2, nullptr));
    if (!shuffled) return nullptr;
    return indices.release();
}

// Pick i as the index list holds it now, checked against the list it is a position of: a replaced
// shuffle_RawList may have written anything into it.
bool pickAt(const IntegerList* indices, Py_ssize_t i, Py_ssize_t listLength, Py_ssize_t& out) {
    // The length is tested as well as the value, since the list itself may have been changed by
    // the replaced function.
    if (i >= indices->length || indices->data[i] < 0 || indices->data[i] >= listLength) {
        PyErr_SetString(PyExc_IndexError, "sampled position outside the list");
        return false;
    }
    out = indices->data[i];
    return true;
}

// Returns -1 so that checkedLength can pass the failure straight on; a real length is never
// negative.
Py_ssize_t refuseAmount() {
    PyErr_SetString(PyExc_ValueError, "amount has to be in [0, len(list)-1]");
    return -1;
}

// amount < 0, then the length, then amount > length, compared as Python numbers; the length.
Py_ssize_t checkedLength(PyObject* list, PyObject* amount) {
    // Comparing before any conversion to a C integer means that an amount of 2**40 for a list of
    // five is refused as out of range, not as an overflow. The comparison may run Python code and
    // returns -1 if that raises.
    int negative = PyObject_RichCompareBool(amount, zero.get(), Py_LT);
    if (negative < 0) return -1;
    if (negative) return refuseAmount();
    const Py_ssize_t length = PyObject_Length(list);
    if (length < 0) return -1;
    kv::Ref lengthObject = kv::Ref::steal(PyLong_FromSsize_t(length));
    if (!lengthObject) return -1;
    int above = PyObject_RichCompareBool(amount, lengthObject.get(), Py_GT);
    if (above < 0) return -1;
    if (above) return refuseAmount();
    return length;
}

// Positions are drawn as 32-bit integers, so a longer list could not be addressed in full.
bool toListLength(Py_ssize_t length, std::int32_t& out) {
    if (length > INT32_MAX) {
        PyErr_SetString(PyExc_OverflowError, "cannot sample from a list of more than 2147483647 elements");
        return false;
    }
    out = static_cast<std::int32_t>(length);
    return true;
}

// A 32-bit integer through the index protocol only: a float is refused.
bool toExactInt32(PyObject* value, int& out) {
    Py_ssize_t wide;
    if (!kv::toIndex(value, wide)) return false;
    if (wide < INT32_MIN || wide > INT32_MAX) {
        PyErr_SetString(PyExc_OverflowError, "value too large to convert to int");
        return false;
    }
    out = static_cast<int>(wide);
    return true;
}

// None passes the type check and fails later, when checkedLength asks for its length. The elements
// are shared with myList, not copied.
PyObject* sample_PythonList(PyObject* myList, PyObject* amount, PyObject* seed) {
    if (!la::checkPythonList("myList", myList)) return nullptr;
    const Py_ssize_t length = checkedLength(myList, amount);
    int count, seed32;
    std::int32_t listLength;
    // The tests run from left to right and stop at the first failure, so exactly one exception is
    // set and a bad amount is reported before a bad seed.
    if (length < 0 || !toExactInt32(amount, count) || !toExactInt32(seed, seed32) ||
        !toListLength(length, listLength))
        return nullptr;
    kv::Ref indices = kv::Ref::steal(getUniqueIndices(listLength, count, seed32));
    if (!indices) return nullptr;
    kv::Ref result = kv::Ref::steal(PyList_New(count));
    if (!result) return nullptr;
    const auto* picks = reinterpret_cast<const IntegerList*>(indices.get());
    for (Py_ssize_t i = 0; i < count; ++i) {
        Py_ssize_t position;
        // The current size of myList is used, not the length measured earlier, because the shuffle
        // may have shortened it. On failure the half-filled result is released, which a list with
        // empty slots allows.
        if (!pickAt(picks, i, PyList_GET_SIZE(myList), position)) return nullptr;
        // PyList_SET_ITEM takes over the reference it is given, hence the new one.
        PyList_SET_ITEM(result.get(), i, Py_NewRef(PyList_GET_ITEM(myList, position)));
    }
    return result.release();
}

// The result is whatever the source's class gives for length=amount, if it can hold the copies.
PyObject* sample_RawList(PyObject* sourceList, PyObject* amount, PyObject* seed) {
    if (!core_lists::argumentOrNone(selection.rawList(), sourceList, "sourceList")) return nullptr;
    const Py_ssize_t length = checkedLength(sourceList, amount);
    int count, reducedSeed;
    std::int32_t listLength;
    if (length < 0 || !kv::toInt32(amount, count) || !shuffle::reduceSeed(seed, kSeedFactor, reducedSeed) ||
        !toListLength(length, listLength))
        return nullptr;
    kv::Ref countObject = kv::Ref::steal(PyLong_FromLong(count));
    if (!countObject) return nullptr;
    PyObject* arguments[] = {countObject.get()};
    // Calls the source's own class with length=count as its only argument, so a subclass yields a
    // list of its own kind. This comes before the drawing, so a failing constructor ends the call
    // without a shuffle.
    kv::Ref newList = kv::Ref::steal(
        PyObject_Vectorcall(kv::asObject(Py_TYPE(sourceList)), arguments, 0, lengthKeyword.get()));
    if (!newList) return nullptr;
    kv::Ref indices = kv::Ref::steal(getUniqueIndices(listLength, count, reducedSeed));
    if (!indices) return nullptr;

    // Python code (the constructor, a replaced shuffle) may have changed both lists: everything is
    // read from here on, where none runs.
    auto* source = reinterpret_cast<RawListObject*>(sourceList);
    const char* from = static_cast<const char*>(source->table->getPointer(source));
    const int size = source->table->getElementSize(source);
    const Py_ssize_t sourceLength = source->table->getLength(source);
    if (!PyObject_TypeCheck(newList.get(), selection.rawList()))
        return kv::raise(PyExc_TypeError, "%.200s(length=%d) gave %.200s, not a typed list",
                         Py_TYPE(sourceList)->tp_name, count, Py_TYPE(newList.get())->tp_name);
    auto* target = reinterpret_cast<RawListObject*>(newList.get());
    char* to = static_cast<char*>(target->table->getPointer(target));
    // Bytes are copied blindly below, so the element sizes have to match and the new list needs
    // room for count elements; a longer one is accepted. Null storage is tolerated only when there
    // is nothing to copy.
    if (target->table->getElementSize(target) != size || size < 0 ||
        target->table->getLength(target) < count || (count > 0 && (from == nullptr || to == nullptr)))
        return kv::raise(PyExc_TypeError, "%.200s(length=%d) gave no list of %d elements of %d bytes",
                         Py_TYPE(sourceList)->tp_name, count, count, size);
    const auto* picks = reinterpret_cast<const IntegerList*>(indices.get());
    const auto bytes = static_cast<std::size_t>(size);
    for (Py_ssize_t i = 0; i < count; ++i) {
        Py_ssize_t position;
        if (!pickAt(picks, i, sourceLength, position)) return nullptr;
        // A constructor may hand back a list that shares storage with the source, and memmove
        // allows source and target to overlap. With 12-byte elements, position 5 is read from byte
        // 60.
        std::memmove(to + static_cast<std::size_t>(i) * bytes,
                     from + static_cast<std::size_t>(position) * bytes, bytes);
    }
    return newList.release();
}

PyObject* sample_PolygonIndexList(PyObject* sourceList, PyObject* amount, PyObject* seed) {
    const auto& polygons = selection.polygons();
    if (!core_lists::argumentOrNone(polygons.type, sourceList, "sourceList")) return nullptr;
    int count, seed32;
    if (!kv::toInt32(amount, count) || !kv::toInt32(seed, seed32)) return nullptr;
    const Py_ssize_t length = PyObject_Length(sourceList);
    std::int32_t listLength;
    if (length < 0 || !toListLength(length, listLength)) return nullptr;
    kv::Ref indices = kv::Ref::steal(getUniqueIndices(listLength, count, seed32));
    if (!indices) return nullptr;
    // The picks are widened into a second list because copyWithNewOrder takes its order as
    // unsigned longs.
    core_lists::ULongList* created = ulongLists.create(count);
    if (created == nullptr) return nullptr;
    kv::Ref order = kv::Ref::steal(created->object());
    auto* self = reinterpret_cast<polygon_index_list::PolygonIndexListObject*>(sourceList);
    const auto* picks = reinterpret_cast<const IntegerList*>(indices.get());
    for (Py_ssize_t i = 0; i < count; ++i) {
        Py_ssize_t position;
        // The polygon count is asked for again at each pick, so the position is checked against
        // the list as it is after the shuffle.
        if (!pickAt(picks, i, polygons.table->getLength(self), position)) return nullptr;
        created->data[i] = static_cast<unsigned long>(position);
    }
    // `order` keeps the position list alive until this call has returned.
    return polygons.table->copyWithNewOrder(self, created, false, nullptr);
}

PyObject* getSampleFunction(PyObject* dataType) {
    return variants.select(selection, getSocketClass.get(), dataType);
}

PyObject* sample(PyObject* dataType, PyObject* myList, PyObject* amount, PyObject* seed) {
    if (!la::checkDataType(dataType)) return nullptr;
    kv::Ref function = kv::Ref::steal(getSampleFunction(dataType));
    if (!function) return nullptr;
    // Passed by position because the variants name their first parameter differently: myList in
    // one, sourceList in the others.
    PyObject* arguments[] = {myList, amount, seed};
    return PyObject_Vectorcall(function.get(), arguments, 3, nullptr);
}

// ---- Python faces

PyObject* pyGetSampleFunction(PyObject*, PyObject* dataType) { return getSampleFunction(dataType); }

constexpr kv::Signature<4> sampleSignature{"sample", {"dataType", "myList", "amount", "seed"}, 4};
constexpr kv::Signature<3> pythonListSignature{"sample_PythonList", {"myList", "amount", "seed"}, 3};
constexpr kv::Signature<3> rawListSignature{"sample_RawList", {"sourceList", "amount", "seed"}, 3};
constexpr kv::Signature<3> polygonListSignature{
    "sample_PolygonIndexList", {"sourceList", "amount", "seed"}, 3};

constexpr auto pySample = la::pyBound<4, sampleSignature, sample>;
constexpr auto pySample_PythonList = la::pyBound<3, pythonListSignature, sample_PythonList>;
constexpr auto pySample_RawList = la::pyBound<3, rawListSignature, sample_RawList>;
constexpr auto pySample_PolygonIndexList = la::pyBound<3, polygonListSignature, sample_PolygonIndexList>;

PyMethodDef methods[] = {
    {"getSampleFunction", kv::method<pyGetSampleFunction>(), METH_O, nullptr},
    {"sample", kv::method<pySample>(), la::kFastcall, kv::functionDoc<sampleSignature>},
    {"sample_PythonList", kv::method<pySample_PythonList>(), la::kFastcall,
     kv::functionDoc<pythonListSignature>},
    {"sample_RawList", kv::method<pySample_RawList>(), la::kFastcall, kv::functionDoc<rawListSignature>},
    {"sample_PolygonIndexList", kv::method<pySample_PolygonIndexList>(), la::kFastcall,
     kv::functionDoc<polygonListSignature>},
    {nullptr, nullptr, 0, nullptr},
};

// Each step needs the ones before it: the functions are added before variants.keep reads them
// back, and bindImports supplies the shuffle_RawList attribute that getUniqueIndices looks up. A
// false return leaves the remaining steps undone.
bool startUp(PyObject* module) {
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling randomValues(random::kModule);
    moduleObject = Py_NewRef(module);  // kept for the life of the process
    return selection.bind() && integerLists.bind(coreLists, "IntegerList") &&
           ulongLists.bind(coreLists, "ULongList") &&
           randomValues.function("randomScalar_Positive", randomScalar_Positive) &&
           kv::makeConstants({&shuffleRawListName, &zero, &lengthKeyword}) &&
           la::bindImports(module,
                           {{"shuffle_RawList", &shuffleRawList}, {"getSocketClass", &getSocketClass}}) &&
           PyModule_AddFunctions(module, methods) == 0 &&
           variants.keep(module, "sample_PythonList", "sample_RawList", "sample_PolygonIndexList");
}

}  // namespace
}  // namespace kalvor::sample

KV_MODULE(sample, kalvor::sample)
