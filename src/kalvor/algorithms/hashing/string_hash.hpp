// Native contract of kalvor.algorithms.hashing.string_hash: reproducible 32-bit hashes of bytes and
// of texts, published under these declarations.
#pragma once
#include "kit/declaration.hpp"

#include <cstdint>

namespace kalvor::string_hash {

inline constexpr char kModule[] = "kalvor.algorithms.hashing.string_hash";

// murmur3_32(key, len, seed): Murmur3, x86 32-bit variant, over the `len` bytes at `key`.
using Murmur3_32 = kv::Spelled<std::uint32_t(char* key, std::uint32_t len, std::uint32_t seed),
                               "uint32_t (char *, uint32_t, uint32_t)">;

// strToInt(text, seed): murmur3_32 of the bytes of text.encode(). It cannot raise: a text that does
// not encode (None, lone surrogates) is reported through sys.unraisablehook and hashes to 0.
using StrToInt = kv::Spelled<std::uint32_t(PyObject* text, std::uint32_t seed),
                             "uint32_t (PyObject *, uint32_t)">;

}  // namespace kalvor::string_hash
