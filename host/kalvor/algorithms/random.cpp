// Stand-in for the add-on's kalvor.algorithms.random: every value comes from one integer hash of
// the seed, a bijection of the 32-bit integers, so values never repeat along a run of seeds.
#include "kalvor/algorithms/random.hpp"

#include "kit/kit.hpp"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace kalvor::random {
namespace {

// Xor-shift-multiply mixing; each step is invertible, so the whole hash is.
constexpr std::uint32_t hash(std::uint32_t x) {
    // The shift leaves the upper 16 bits as they were, so the lower ones can be recovered from
    // them. Zero passes through every step unchanged, so hash(0) is 0.
    x ^= x >> 16;
    // Both multipliers are odd, which makes multiplication modulo 2^32 reversible; an even one
    // would send different seeds to the same value.
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Two seeds into one, order mattering.
constexpr std::uint32_t mix(std::uint32_t a, std::uint32_t b) { return hash(a ^ hash(b + 0x9e3779b9U)); }

// The hash as a fraction in [0, 1): 32 bits, exact in a double.
double fraction(std::uint32_t seed) { return hash(seed) * (1.0 / 4294967296.0); }

// The cast keeps all 32 bits, so negative seeds stay distinct from the others: -1 is hashed as
// 4294967295. Seed 0 gives exactly 0.0.
double randomScalar_Positive(int seed) { return fraction(static_cast<std::uint32_t>(seed)); }
// Exact in a double: a hash of 0 gives -1.0, 2^31 gives 0.0, and the largest hash gives 1 - 2^-31,
// so 1.0 is not reached.
double randomScalar(int seed) { return 2.0 * randomScalar_Positive(seed) - 1.0; }

// Mixing rather than min + u·(max − min) keeps huge bounds finite; the clamp takes back the
// rounding that could step past a bound.
double uniformRandomScalar(int seed, double minValue, double maxValue) {
    // Tested first because comparisons with NaN are false, so the choice of low and high below
    // would depend on the argument order. The sum passes the NaN on.
    if (std::isnan(minValue) || std::isnan(maxValue)) return minValue + maxValue;
    double u = randomScalar_Positive(seed);
    // Bounds 10 and 20 with u = 0.25 give 7.5 + 5 = 12.5. Swapped bounds give 17.5: either order
    // is accepted, but the value drawn differs.
    double value = minValue * (1.0 - u) + maxValue * u;
    double low = minValue < maxValue ? minValue : maxValue;
    double high = minValue < maxValue ? maxValue : minValue;
    if (!(value >= low)) return low;  // also the NaN of 0 · ∞ at an infinite bound
    if (value > high) return high;
    return value;
}

// Scales the hash to the number of integers in the range and keeps the upper half of the 64-bit
// product, so no division is needed. For bounds -2 and 3 the count is 6: a hash of 2^31 gives
// offset 3 and result 1, and the largest hash gives offset 5 and result 3.
int uniformRandomInteger(int seed, int minValue, int maxValue) {
    // 64 bits, because high - low can reach 2^32 - 1, which overflows an int. The product with the
    // hash still fits, being below 2^64.
    std::int64_t low = minValue < maxValue ? minValue : maxValue;
    std::int64_t high = minValue < maxValue ? maxValue : minValue;
    std::uint64_t count = static_cast<std::uint64_t>(high - low) + 1;  // at most 2^32
    std::uint64_t offset = (hash(static_cast<std::uint32_t>(seed)) * count) >> 32;
    return static_cast<int>(low + static_cast<std::int64_t>(offset));
}

// ---- The record: off unless a test asks for it; then every call through the published native
// forms, in order. Kept natively, so a recorded call makes no Python object and cannot fail.

enum class Drawn : unsigned char { scalar, scalarPositive, uniformScalar, uniformInteger };
// Indexed by the value of Drawn, so both lists must keep the same order.
constexpr const char* kDrawnNames[] = {"randomScalar", "randomScalar_Positive", "uniformRandomScalar",
                                       "uniformRandomInteger"};

// One recorded call. Functions without bounds leave the array at zero, and `function` tells
// recordedArguments how much of it to read.
struct Call {
    Drawn function;
    int seed;
    double bounds[2];  // the integer bounds too, exactly
};

bool recording = false;
// Set when a call could not be stored. pyStopRecording then raises instead of returning a record
// with gaps.
bool recordLostCalls = false;
std::vector<Call> record;

// Wraps F in a function with F's own parameters and result, so that startUp can publish it in F's
// place. The Python functions below call F directly and therefore leave no entry.
template <auto F, Drawn D, class... Bounds>
auto recorded(int seed, Bounds... bounds) {
    if (recording) {
        // A failed append must not disturb the caller, who gets the value from F in any case; only
        // the flag remembers the loss.
        try {
            record.push_back({D, seed, {static_cast<double>(bounds)...}});
        } catch (const std::bad_alloc&) {
            recordLostCalls = true;
        }
    }
    return F(seed, bounds...);
}

// Starting again during a recording discards the calls gathered so far and clears the lost-calls
// flag.
PyObject* pyStartRecording(PyObject*, PyObject*) {
    record.clear();
    recordLostCalls = false;
    recording = true;
    Py_RETURN_NONE;
}

// Rebuilds the argument tuple with the types the function takes. The casts back to int lose
// nothing, as a double holds every 32-bit integer exactly.
PyObject* recordedArguments(const Call& call) {
    switch (call.function) {
        case Drawn::scalar:
        case Drawn::scalarPositive:
            return Py_BuildValue("(i)", call.seed);
        case Drawn::uniformScalar:
            return Py_BuildValue("(idd)", call.seed, call.bounds[0], call.bounds[1]);
        case Drawn::uniformInteger:
            return Py_BuildValue("(iii)", call.seed, static_cast<int>(call.bounds[0]),
                                 static_cast<int>(call.bounds[1]));
    }
    return kv::raise(PyExc_SystemError, "unknown recorded function");
}

// The calls as (name, arguments) pairs; the record ends, and is emptied, either way.
PyObject* pyStopRecording(PyObject*, PyObject*) {
    recording = false;
    std::vector<Call> calls;
    // Taking the calls out first leaves the shared record empty on every path below, including the
    // error returns.
    calls.swap(record);
    if (recordLostCalls) return kv::raise(PyExc_MemoryError, "the record lost calls for want of memory");
    kv::Ref result = kv::Ref::steal(PyList_New(static_cast<Py_ssize_t>(calls.size())));
    if (!result) return nullptr;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        kv::Ref arguments = kv::Ref::steal(recordedArguments(calls[i]));
        if (!arguments) return nullptr;
        // "O" takes a reference of its own, so `arguments` still releases its one at the end of
        // each pass.
        PyObject* entry = Py_BuildValue("(sO)", kDrawnNames[static_cast<int>(calls[i].function)],
                                        arguments.get());
        if (entry == nullptr) return nullptr;
        // Hands the entry over to the list. Slots not yet filled are null, which the list's
        // deallocation accepts if a later entry fails.
        PyList_SET_ITEM(result.get(), static_cast<Py_ssize_t>(i), entry);
    }
    return result.release();
}

// ---- Python faces

// Seeds of any size: the integer conversion, then reduced modulo 2^32 to a signed 32-bit seed.
bool toSeed(PyObject* value, std::uint32_t& out) {
    kv::Ref integer = kv::toPyInt(value);
    if (!integer) return false;
    // Takes the low bits instead of raising on overflow: 2^32 + 5 becomes 5, and -1 becomes
    // 4294967295 after the cast to 32 bits, whatever the width of unsigned long.
    unsigned long reduced = PyLong_AsUnsignedLongMask(integer.get());
    // The error value is also the proper result for -1, so only a pending exception tells them
    // apart.
    if (reduced == static_cast<unsigned long>(-1) && PyErr_Occurred()) return false;
    out = static_cast<std::uint32_t>(reduced);
    return true;
}

// Unlike seeds, bounds are not wrapped: a value outside 32 bits raises OverflowError, since a
// wrapped bound would silently change the range.
bool toInt32(PyObject* value, int& out) {
    std::int64_t wide;
    if (!kv::toInt64(value, wide)) return false;
    if (wide < INT32_MIN || wide > INT32_MAX) {
        PyErr_SetString(PyExc_OverflowError, "bound out of the signed 32-bit range");
        return false;
    }
    out = static_cast<int>(wide);
    return true;
}

// Reinterprets the 32 bits as signed, and fraction's caller casts them back, so the hash sees the
// same bits: 4294967295 travels as -1.
int asSeed(std::uint32_t seed) { return static_cast<int>(seed); }

constexpr kv::Signature<1> seedOnly{"randomScalar", {"seed"}, 1};
constexpr kv::Signature<1> seedOnlyPositive{"randomScalar_Positive", {"seed"}, 1};
constexpr kv::Signature<3> scalarRange{"uniformRandomScalar", {"seed", "minValue", "maxValue"}, 3};
constexpr kv::Signature<3> integerRange{"uniformRandomInteger", {"seed", "minValue", "maxValue"}, 3};
constexpr kv::Signature<4> twoSeeds{"uniformRandomScalarWithTwoSeeds",
                                    {"seed1", "seed2", "minValue", "maxValue"}, 4};
constexpr kv::Signature<3> tuple{"randomScalarTuple", {"seed", "count", "scale"}, 3};

// One body for both single-seed functions; the signature is a template argument so that binding
// uses the right function name.
template <RandomScalar* F, const kv::Signature<1>& S>
PyObject* pyScalar(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 1> a;
    std::uint32_t seed;
    if (!S.bind(args, nargs, kwnames, a) || !toSeed(a[0], seed)) return nullptr;
    return PyFloat_FromDouble(F(asSeed(seed)));
}

PyObject* pyUniformRandomScalar(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> a;
    std::uint32_t seed;
    double low, high;
    if (!scalarRange.bind(args, nargs, kwnames, a) || !toSeed(a[0], seed) || !kv::toDouble(a[1], low) ||
        !kv::toDouble(a[2], high))
        return nullptr;
    return PyFloat_FromDouble(uniformRandomScalar(asSeed(seed), low, high));
}

PyObject* pyUniformRandomInteger(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> a;
    std::uint32_t seed;
    int low, high;
    if (!integerRange.bind(args, nargs, kwnames, a) || !toSeed(a[0], seed) || !toInt32(a[1], low) ||
        !toInt32(a[2], high))
        return nullptr;
    return PyLong_FromLong(uniformRandomInteger(asSeed(seed), low, high));
}

PyObject* pyTwoSeeds(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 4> a;
    std::uint32_t first, second;
    double low, high;
    if (!twoSeeds.bind(args, nargs, kwnames, a) || !toSeed(a[0], first) || !toSeed(a[1], second) ||
        !kv::toDouble(a[2], low) || !kv::toDouble(a[3], high))
        return nullptr;
    // The two seeds become one before the draw. Since mix is not symmetric, swapping them
    // generally gives another value.
    return PyFloat_FromDouble(uniformRandomScalar(asSeed(mix(first, second)), low, high));
}

// `count` values in the closed range of −scale and scale, element i from the seed mixed with i.
PyObject* pyRandomScalarTuple(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> a;
    std::uint32_t seed;
    Py_ssize_t count;
    double scale;
    if (!tuple.bind(args, nargs, kwnames, a) || !toSeed(a[0], seed) || !kv::toIndex(a[1], count) ||
        !kv::toDouble(a[2], scale))
        return nullptr;
    if (count < 0) return kv::raise(PyExc_ValueError, "count must not be negative, got %zd", count);
    // An allocation failing partway releases the tuple with its null slots. A count of 0 gives an
    // empty tuple.
    kv::Ref result = kv::Ref::steal(PyTuple_New(count));
    if (!result) return nullptr;
    for (Py_ssize_t i = 0; i < count; ++i) {
        // The element's seed depends on i but not on count, so a longer tuple begins with the same
        // values as a shorter one.
        int element = asSeed(mix(seed, static_cast<std::uint32_t>(i)));
        // A negative scale works too, as the bounds may come in either order.
        PyObject* value = PyFloat_FromDouble(uniformRandomScalar(element, -scale, scale));
        if (value == nullptr) return nullptr;
        PyTuple_SET_ITEM(result.get(), i, value);
    }
    return result.release();
}

PyMethodDef methods[] = {
    {"randomScalar", kv::method<pyScalar<randomScalar, seedOnly>>(), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"randomScalar_Positive", kv::method<pyScalar<randomScalar_Positive, seedOnlyPositive>>(),
     METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"uniformRandomScalar", kv::method<pyUniformRandomScalar>(), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"uniformRandomInteger", kv::method<pyUniformRandomInteger>(), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"uniformRandomScalarWithTwoSeeds", kv::method<pyTwoSeeds>(), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"randomScalarTuple", kv::method<pyRandomScalarTuple>(), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"startRecording", kv::method<pyStartRecording>(), METH_NOARGS, nullptr},
    {"stopRecording", kv::method<pyStopRecording>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Native callers get the recording wrappers under the same names by which Python callers reach the
// plain functions.
bool startUp(PyObject* module) {
    if (PyModule_AddFunctions(module, methods) < 0) return false;
    kv::Exports e(module);
    return e.function<RandomScalar>("randomScalar", recorded<randomScalar, Drawn::scalar>) &&
           e.function<RandomScalar>("randomScalar_Positive",
                                    recorded<randomScalar_Positive, Drawn::scalarPositive>) &&
           e.function<UniformRandomScalar>(
               "uniformRandomScalar", recorded<uniformRandomScalar, Drawn::uniformScalar, double, double>) &&
           e.function<UniformRandomInteger>(
               "uniformRandomInteger", recorded<uniformRandomInteger, Drawn::uniformInteger, int, int>);
}

}  // namespace
}  // namespace kalvor::random

KV_MODULE(random, kalvor::random)
