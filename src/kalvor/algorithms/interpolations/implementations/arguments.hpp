// Constructor arguments: binding them under the class's own name and converting them as the
// interpreter converts numbers.
#pragma once
#include "kalvor/algorithms/interpolations/implementations/bound.hpp"

#include <cstdint>
#include <cstring>
#include <limits>

namespace kalvor::implementations {
namespace {

// "BackIn", or a scripting-side subclass's own name, for the argument-binding messages.
const char* shortName(PyTypeObject* type) {
    const char* dot = std::strrchr(type->tp_name, '.');
    return dot != nullptr ? dot + 1 : type->tp_name;
}

template <std::size_t N>
bool bindArguments(PyTypeObject* type, PyObject* args, PyObject* kwargs,
                   const std::array<const char*, N>& names, std::size_t required,
                   std::array<PyObject*, N>& bound) {
    return kv::Signature<N>(shortName(type), names, required).bind(args, kwargs, bound);
}

// Any number with an integer conversion (floats truncate); outside 32 bits an OverflowError.
bool toInt32(PyObject* value, std::int32_t& out) {
    std::int64_t wide;
    if (!kv::toInt64(value, wide)) return false;
    if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max()) {
        PyErr_SetString(PyExc_OverflowError, "value too large to convert to int");
        return false;
    }
    out = static_cast<std::int32_t>(wide);
    return true;
}

// A curve argument: the real type decides, since evaluate reads the object's layout.
bool isCurveArgument(PyObject* value, const char* name) {
    if (curves.check(value)) return true;
    kv::raiseArgumentType(name, curves.type, value);
    return false;
}

}  // namespace
}  // namespace kalvor::implementations
