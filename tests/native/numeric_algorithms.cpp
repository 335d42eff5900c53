// kalvor.algorithms.value_noise and kalvor.algorithms.hashing.string_hash bound by their
// declarations, as the jitter falloff and other native callers bind them.
#include "kalvor/algorithms/hashing/string_hash.hpp"
#include "kalvor/algorithms/value_noise.hpp"
#include "kvtest.hpp"

namespace kvtest {
namespace {

namespace sh = kalvor::string_hash;
namespace vn = kalvor::value_noise;

// Null until bind has run; the wrappers below call through these pointers without checking them.
vn::ValueNoise1D* valueNoise1D = nullptr;
sh::Murmur3_32::Type* murmur3_32 = nullptr;
sh::StrToInt::Type* strToInt = nullptr;

bool bind() {
    kv::Sibling noise(vn::kModule);
    kv::Sibling hashing(sh::kModule);
    // The hash functions are bound through a declaration type named explicitly, whose Type member
    // is the function type; valueNoise1D needs no such argument because its own type serves.
    return noise.function("valueNoise1D", valueNoise1D) &&
           hashing.function<sh::Murmur3_32>("murmur3_32", murmur3_32) &&
           hashing.function<sh::StrToInt>("strToInt", strToInt);
}

// valueNoiseNative(x, persistance, octaves) with any C int octave count.
PyObject* valueNoiseNative(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 3) return kv::raise(PyExc_TypeError, "usage: valueNoiseNative(x, persistance, octaves)");
    double x, persistance;
    if (!kv::toDouble(args[0], x) || !kv::toDouble(args[1], persistance)) return nullptr;
    long octaves = PyLong_AsLong(args[2]);
    // -1 is a valid octave count as well as the error result, so only a pending exception tells
    // them apart.
    if (octaves == -1 && PyErr_Occurred()) return nullptr;
    // Where long has 64 bits, a larger value would get this far and the cast below would change
    // it. Negative counts within the range pass on to the function.
    if (octaves < INT32_MIN || octaves > INT32_MAX)
        return kv::raise(PyExc_OverflowError, "not a 32-bit integer");
    return PyFloat_FromDouble(valueNoise1D(x, persistance, static_cast<int>(octaves)));
}

// Writes out only on success; on failure an exception is set. 4294967295 is accepted and
// 4294967296 is refused, and a negative number already fails in the conversion.
bool seed(PyObject* value, std::uint32_t& out) {
    unsigned long wide = PyLong_AsUnsignedLong(value);
    if (wide == static_cast<unsigned long>(-1) && PyErr_Occurred()) return false;
    if (wide > UINT32_MAX) {
        PyErr_SetString(PyExc_OverflowError, "not a 32-bit seed");
        return false;
    }
    out = static_cast<std::uint32_t>(wide);
    return true;
}

// murmur3Native(key: bytes, seed)
PyObject* murmur3Native(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    // The count is tested first so that args[0] is read only when it exists. The PyBytes macros
    // below do no type check of their own and rely on this one.
    if (nargs != 2 || !PyBytes_Check(args[0]))
        return kv::raise(PyExc_TypeError, "usage: murmur3Native(key: bytes, seed)");
    std::uint32_t s;
    if (!seed(args[1], s)) return nullptr;
    // The length comes from the bytes object and not from a terminator, so zero bytes count:
    // b"a\0b" is hashed as 3 bytes.
    auto length = static_cast<std::uint32_t>(PyBytes_GET_SIZE(args[0]));
    return PyLong_FromUnsignedLong(murmur3_32(PyBytes_AS_STRING(args[0]), length, s));
}

// strToIntNative(text, seed): any object as the text, as a native caller may pass.
PyObject* strToIntNative(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return kv::raise(PyExc_TypeError, "usage: strToIntNative(text, seed)");
    std::uint32_t s;
    if (!seed(args[1], s)) return nullptr;
    return PyLong_FromUnsignedLong(strToInt(args[0], s));
}

const PyMethodDef methods[] = {
    {"valueNoiseNative", kv::method<valueNoiseNative>(), METH_FASTCALL, nullptr},
    {"murmur3Native", kv::method<murmur3Native>(), METH_FASTCALL, nullptr},
    {"strToIntNative", kv::method<strToIntNative>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"numeric algorithms", methods, bind});

}  // namespace
}  // namespace kvtest
