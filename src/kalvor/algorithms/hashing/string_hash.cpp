// kalvor.algorithms.hashing.string_hash: Murmur3 (x86, 32-bit) and the hash of a text's UTF-8 bytes.
#include "kalvor/algorithms/hashing/string_hash.hpp"

#include "kit/kit.hpp"

namespace kalvor::string_hash {
namespace {

// r must stay between 1 and 31, because a shift by 32 - r with r at 0 would be undefined; the
// callers here pass 13 and 15.
constexpr std::uint32_t rotateLeft(std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

// Mixes one word before it enters the hash, for full blocks and tail alike. Zero stays zero, so
// zero bytes in the tail leave no trace of their own.
constexpr std::uint32_t scramble(std::uint32_t k) {
    k *= 0xcc9e2d51U;
    k = rotateLeft(k, 15);
    return k * 0x1b873593U;
}

std::uint32_t murmur3_32(char* key, std::uint32_t len, std::uint32_t seed) {
    // Bytes are read one by one: the words are little-endian whatever the machine, and the key
    // need not be aligned.
    const auto* bytes = reinterpret_cast<const unsigned char*>(key);
    std::uint32_t h = seed;
    std::uint32_t blocks = len / 4;
    for (std::uint32_t i = 0; i < blocks; ++i) {
        const unsigned char* b = bytes + 4 * static_cast<std::size_t>(i);
        // Bytes 01 02 03 04 become 0x04030201.
        std::uint32_t k = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                          std::uint32_t{b[3]} << 24;
        h ^= scramble(k);
        h = rotateLeft(h, 13);
        h = h * 5 + 0xe6546b64U;
    }
    const unsigned char* tail = bytes + 4 * static_cast<std::size_t>(blocks);
    std::uint32_t k = 0;
    // The one to three bytes after the last block form a partial word, lowest byte first. With len
    // 7 there is one block and the cases run 3, 2, 1 over bytes 6, 5, 4; a multiple of 4 matches
    // no case and leaves h alone.
    switch (len & 3) {
        case 3: k ^= std::uint32_t{tail[2]} << 16; [[fallthrough]];
        case 2: k ^= std::uint32_t{tail[1]} << 8; [[fallthrough]];
        case 1: k ^= std::uint32_t{tail[0]}; h ^= scramble(k);
    }
    // The length tells apart keys that differ only by zero bytes in the tail: "a" and "a\0" give
    // the same partial word.
    h ^= len;
    // Spreads every bit over the whole result. Zero stays zero, so an empty key with seed 0 hashes
    // to 0, the same value strToInt gives for a failure.
    h ^= h >> 16;
    h *= 0x85ebca6bU;
    h ^= h >> 13;
    h *= 0xc2b2ae35U;
    h ^= h >> 16;
    return h;
}

// The encoding of an exact str is str.encode() itself, without looking the method up.
kv::Ref encode(PyObject* text) {
    if (PyUnicode_CheckExact(text)) return kv::Ref::steal(PyUnicode_AsUTF8String(text));
    kv::Ref encoded = kv::Ref::steal(PyObject_CallMethod(text, "encode", nullptr));
    // A str subclass may return anything from its own encode, and the size and data macros used on
    // the result check no type.
    if (encoded && !PyBytes_Check(encoded.get())) {
        PyErr_Format(PyExc_TypeError, "encode() returned %.200s, not bytes",
                     Py_TYPE(encoded.get())->tp_name);
        return kv::Ref();
    }
    return encoded;
}

std::uint32_t strToInt(PyObject* text, std::uint32_t seed) {
    kv::Ref encoded = encode(text);
    if (!encoded) {
        kv::reportUnraisable(kv::qualified<kModule, "strToInt">);
        return 0;
    }
    // Texts stay below 4 GiB of UTF-8; a longer one hashes its first length mod 2^32 bytes.
    auto length = static_cast<std::uint32_t>(PyBytes_GET_SIZE(encoded.get()));
    return murmur3_32(PyBytes_AS_STRING(encoded.get()), length, seed);
}

// ---- Python face

bool toSeed(PyObject* value, std::uint32_t& out) {
    kv::Ref integer = kv::Ref::steal(PyNumber_Index(value));
    if (!integer) return false;
    int overflow = 0;
    long long wide = PyLong_AsLongLongAndOverflow(integer.get(), &overflow);
    // -1 is both a value and the error mark, so only a pending exception means failure.
    if (wide == -1 && PyErr_Occurred()) return false;
    // Beyond 64 bits wide is -1 whatever the sign, so the sign comes from overflow: 2^70 gives
    // overflow 1 and must not be reported as negative.
    if (overflow < 0 || (overflow == 0 && wide < 0)) {
        PyErr_SetString(PyExc_OverflowError, "can't convert negative value to uint32_t");
        return false;
    }
    if (overflow > 0 || wide > UINT32_MAX) {
        PyErr_SetString(PyExc_OverflowError, "value too large to convert to uint32_t");
        return false;
    }
    out = static_cast<std::uint32_t>(wide);
    return true;
}

constexpr kv::Signature<2> strToIntSignature{"strToInt", {"text", "seed"}, {"0"}};

PyObject* pyStrToInt(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 2> bound;
    if (!strToIntSignature.bind(args, nargs, kwnames, bound)) return nullptr;
    auto [text, seedValue] = bound;
    // None passes: its hash is reported and 0, as a missing text's always was.
    if (text != Py_None && !PyUnicode_CheckExact(text))
        return kv::raiseArgumentType("text", &PyUnicode_Type, text);
    std::uint32_t seed = 0;
    // An omitted seed is null and stays 0. The seed is converted before hashing, so a bad one
    // raises even when text is None.
    if (seedValue != nullptr && !toSeed(seedValue, seed)) return nullptr;
    return PyLong_FromUnsignedLong(strToInt(text, seed));
}

PyMethodDef methods[] = {
    {"strToInt", kv::method<pyStrToInt>(), METH_FASTCALL | METH_KEYWORDS, kv::functionDoc<strToIntSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (PyModule_AddFunctions(module, methods) < 0) return false;
    kv::Exports exports(module);
    // Native callers get strToInt without the argument checks of pyStrToInt; murmur3_32 is
    // published only here, not as a Python function.
    return exports.function<Murmur3_32>("murmur3_32", murmur3_32) &&
           exports.function<StrToInt>("strToInt", strToInt);
}

}  // namespace
}  // namespace kalvor::string_hash

KV_MODULE(string_hash, kalvor::string_hash)
