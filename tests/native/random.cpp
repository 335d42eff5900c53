// kalvor.algorithms.random bound by its declarations, as the value noise, the seeded falloff, the
// random nodes and the list shuffle bind it; each native form callable with a 32-bit seed.
#include "kalvor/algorithms/random.hpp"
#include "kvtest.hpp"

#include <cstdint>
#include <string_view>

namespace kvtest {
namespace {

namespace rnd = kalvor::random;

// Gives Python one callable that reaches four native random functions by name. bind fills the four
// pointers from the module named by rnd::kModule, and randomNative calls through them without a
// null test, so bind must have succeeded first. Seeds and bounds are converted before the chosen
// function is called, and a failed conversion returns null with the exception set.
rnd::RandomScalar* randomScalar = nullptr;
rnd::RandomScalar* randomScalarPositive = nullptr;
rnd::UniformRandomScalar* uniformScalar = nullptr;
rnd::UniformRandomInteger* uniformInteger = nullptr;

bool bind() {
    kv::Sibling module(rnd::kModule);
    return module.function("randomScalar", randomScalar) &&
           module.function("randomScalar_Positive", randomScalarPositive) &&
           module.function("uniformRandomScalar", uniformScalar) &&
           module.function("uniformRandomInteger", uniformInteger);
}

// PyLong_AsLong returns -1 both for the number -1 and for a failure, so only PyErr_Occurred tells
// them apart. Where long has 64 bits, 2147483648 converts and is refused by the range test instead
// of wrapping to a negative seed.
bool int32(PyObject* value, int& out) {
    long wide = PyLong_AsLong(value);
    if (wide == -1 && PyErr_Occurred()) return false;
    if (wide < INT32_MIN || wide > INT32_MAX) {
        PyErr_SetString(PyExc_OverflowError, "not a 32-bit integer");
        return false;
    }
    out = static_cast<int>(wide);
    return true;
}

// randomNative(name, seed, *bounds)
PyObject* randomNative(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs < 2) return kv::raise(PyExc_TypeError, "randomNative(name, seed, *bounds)");
    const char* text = PyUnicode_AsUTF8(args[0]);
    int seed;
    if (text == nullptr || !int32(args[1], seed)) return nullptr;
    std::string_view name(text);
    // The argument count is part of each match, so a known name with the wrong number of bounds
    // falls through to the ValueError at the end.
    if (name == "randomScalar" && nargs == 2) return PyFloat_FromDouble(randomScalar(seed));
    if (name == "randomScalar_Positive" && nargs == 2) return PyFloat_FromDouble(randomScalarPositive(seed));
    if (name == "uniformRandomScalar" && nargs == 4) {
        double low, high;
        if (!kv::toDouble(args[2], low) || !kv::toDouble(args[3], high)) return nullptr;
        return PyFloat_FromDouble(uniformScalar(seed, low, high));
    }
    if (name == "uniformRandomInteger" && nargs == 4) {
        int low, high;
        if (!int32(args[2], low) || !int32(args[3], high)) return nullptr;
        return PyLong_FromLong(uniformInteger(seed, low, high));
    }
    // nargs includes the name, hence the subtraction: uniformRandomScalar with a seed and one
    // bound is reported as 2 arguments.
    return kv::raise(PyExc_ValueError, "no random function %s of %zd arguments", text, nargs - 1);
}

const PyMethodDef methods[] = {
    {"randomNative", kv::method<randomNative>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"random", methods, bind});

}  // namespace
}  // namespace kvtest
