// kalvor.algorithms.value_noise: seeded values at the integers, smoothed with their neighbours and
// joined by a cubic, summed over octaves of doubling frequency.
#include "kalvor/algorithms/value_noise.hpp"

#include "kalvor/algorithms/random.hpp"
#include "kit/kit.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kalvor::value_noise {
namespace {

random::RandomScalar* randomScalar = nullptr;

constexpr double kLineLength = 2147483647.0;  // 2^31 − 1

// Seeds near the top of the line pass 2^31 − 1 and wrap to negative ones.
constexpr int seedAt(int n, int k) {
    return static_cast<int>(static_cast<std::uint32_t>(n) + static_cast<std::uint32_t>(k));
}

// One octave at position v, as a value between the smoothed values of the two whole positions
// around it.
double octaveNoise(double v) {
    double w = std::fmod(v, kLineLength);
    if (w < 0) w += kLineLength;
    if (!(w == w)) return w;  // a NaN or infinite position
    // A tiny negative remainder rounds up to the line's end, which still fits an int.
    int n = static_cast<int>(w);
    double t = w - n;

    double r[6];  // r[j] is the value at n + j − 2
    for (int j = 0; j < 6; ++j) r[j] = randomScalar(seedAt(n, j - 2));
    double s[4];  // s[j] is the smoothed value at n + j − 1
    for (int j = 0; j < 4; ++j) s[j] = r[j + 1] / 2 + r[j] / 4 + r[j + 2] / 4;

    double p = (s[3] - s[2]) - (s[0] - s[1]);
    double q = (s[0] - s[1]) - p;
    double r1 = s[2] - s[0];
    return p * std::pow(t, 3.0) + q * (t * t) + r1 * t + s[1];
}

double valueNoise1D(double x, double persistance, int octaves) {
    if (octaves < 1) return 0;
    if (octaves > kMaxOctaves) octaves = kMaxOctaves;
    double total = 0;
    for (int i = 0; i < octaves; ++i) {
        double frequency = std::ldexp(1.0, i);  // exact for every octave
        double amplitude = std::pow(persistance, static_cast<double>(i));
        total += octaveNoise(frequency * x) * amplitude;
    }
    return total;
}

// ---- Python faces

bool toInt32(PyObject* value, int& out) {
    kv::Ref integer = kv::Ref::steal(PyNumber_Index(value));
    if (!integer) return false;
    int overflow = 0;
    long long wide = PyLong_AsLongLongAndOverflow(integer.get(), &overflow);
    if (wide == -1 && PyErr_Occurred()) return false;
    if (overflow != 0 || wide < INT32_MIN || wide > INT32_MAX) {
        PyErr_SetString(PyExc_OverflowError, "value too large to convert to int");
        return false;
    }
    out = static_cast<int>(wide);
    return true;
}

constexpr kv::Signature<3> valueNoise1DSignature{"valueNoise1D", {"x", "persistance", "octaves"}, 3};

PyObject* pyValueNoise1D(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> bound;
    double x, persistance;
    int octaves;
    if (!valueNoise1DSignature.bind(args, nargs, kwnames, bound) || !kv::toDouble(bound[0], x) ||
        !kv::toDouble(bound[1], persistance) || !toInt32(bound[2], octaves))
        return nullptr;
    return PyFloat_FromDouble(valueNoise1D(x, persistance, octaves));
}

// The node forms' settings: seeds in the interpreter's own arithmetic, the rest as doubles.
struct NodeSettings {
    PyObject* seed;
    PyObject* nodeSeed;
    double evolution, speed, amplitude;
    PyObject* octaves;
    double persistance;
};

// A seed that is no number would be repeated as a sequence before the sum refuses it.
bool checkNumber(PyObject* value, const char* name) {
    if (PyNumber_Check(value)) return true;
    PyErr_Format(PyExc_TypeError, "%s must be a number, not %.200s", name, Py_TYPE(value)->tp_name);
    return false;
}

// evolution·max(speed, 0)/20 + seed·seedFactor + nodeSeed·nodeSeedFactor, left to right.
bool nodePosition(const NodeSettings& s, long seedFactor, long nodeSeedFactor, double& out) {
    if (!checkNumber(s.seed, "seed") || !checkNumber(s.nodeSeed, "nodeSeed")) return false;
    double speed = s.speed;
    if (0 > speed) speed = 0;
    kv::Ref position = kv::Ref::steal(PyFloat_FromDouble(s.evolution * speed / 20));
    kv::Ref factor = kv::Ref::steal(PyLong_FromLong(seedFactor));
    if (!position || !factor) return false;
    kv::Ref term = kv::Ref::steal(PyNumber_Multiply(s.seed, factor.get()));
    if (!term) return false;
    position = kv::Ref::steal(PyNumber_Add(position.get(), term.get()));
    if (!position) return false;
    factor = kv::Ref::steal(PyLong_FromLong(nodeSeedFactor));
    if (!factor) return false;
    term = kv::Ref::steal(PyNumber_Multiply(s.nodeSeed, factor.get()));
    if (!term) return false;
    position = kv::Ref::steal(PyNumber_Add(position.get(), term.get()));
    return position && kv::toDouble(position.get(), out);
}

// max(octaves, 0) reduced modulo 2^31 − 1.
bool nodeOctaves(PyObject* octaves, int& out) {
    kv::Ref zero = kv::Ref::steal(PyLong_FromLong(0));
    kv::Ref modulus = kv::Ref::steal(PyLong_FromLong(2147483647));
    if (!zero || !modulus) return false;
    int below = PyObject_RichCompareBool(zero.get(), octaves, Py_GT);
    if (below < 0) return false;
    kv::Ref count = kv::Ref::steal(PyNumber_Remainder(below ? zero.get() : octaves, modulus.get()));
    return count && toInt32(count.get(), out);
}

constexpr kv::Signature<7> nodeSignature{
    "valueNoiseForNodes",
    {"seed", "nodeSeed", "evolution", "speed", "amplitude", "octaves", "persistance"}, 7};
constexpr kv::Signature<7> nodeVectorSignature{
    "valueNoiseVectorForNodes",
    {"seed", "nodeSeed", "evolution", "speed", "amplitude", "octaves", "persistance"}, 7};

// One call of a node form: its seven arguments bound, the position and the octave count worked out.
// The amplitude is converted only when `scalarAmplitude`; the vector form indexes it.
struct NodeCall {
    NodeSettings settings;
    PyObject* amplitude;
    double position;
    int count;
};

bool prepareNodeCall(const kv::Signature<7>& signature, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, bool scalarAmplitude, long seedFactor, long nodeSeedFactor,
                     NodeCall& call) {
    std::array<PyObject*, 7> a;
    if (!signature.bind(args, nargs, kwnames, a)) return false;
    NodeSettings& s = call.settings;
    s.seed = a[0];
    s.nodeSeed = a[1];
    s.octaves = a[5];
    s.amplitude = 0;
    call.amplitude = a[4];
    return kv::toDouble(a[2], s.evolution) && kv::toDouble(a[3], s.speed) &&
           (!scalarAmplitude || kv::toDouble(a[4], s.amplitude)) &&
           kv::toDouble(a[6], s.persistance) &&
           nodePosition(s, seedFactor, nodeSeedFactor, call.position) &&
           nodeOctaves(s.octaves, call.count);
}

PyObject* pyValueNoiseForNodes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    NodeCall call;
    if (!prepareNodeCall(nodeSignature, args, nargs, kwnames, true, 545621, 3424536, call))
        return nullptr;
    const NodeSettings& s = call.settings;
    return PyFloat_FromDouble(valueNoise1D(call.position, s.persistance, call.count) * s.amplitude);
}

PyObject* pyValueNoiseVectorForNodes(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
    NodeCall call;
    if (!prepareNodeCall(nodeVectorSignature, args, nargs, kwnames, false, 9234612, 3424533, call))
        return nullptr;
    // The first component sits at the position itself (adding 0 would turn -0.0 into 0.0).
    constexpr double offsets[3] = {0, 1356453, 9786652};
    kv::Ref result = kv::Ref::steal(PyTuple_New(3));
    if (!result) return nullptr;
    for (Py_ssize_t i = 0; i < 3; ++i) {
        double at = i == 0 ? call.position : call.position + offsets[i];
        double noise = valueNoise1D(at, call.settings.persistance, call.count);
        kv::Ref index = kv::Ref::steal(PyLong_FromSsize_t(i));
        if (!index) return nullptr;
        kv::Ref item = kv::Ref::steal(PyObject_GetItem(call.amplitude, index.get()));
        double scale;
        if (!item || !kv::toDouble(item.get(), scale)) return nullptr;
        PyObject* component = PyFloat_FromDouble(noise * scale);
        if (component == nullptr) return nullptr;
        PyTuple_SET_ITEM(result.get(), i, component);
    }
    return result.release();
}

PyMethodDef methods[] = {
    {"valueNoise1D", kv::method<pyValueNoise1D>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<valueNoise1DSignature>},
    {"valueNoiseForNodes", kv::method<pyValueNoiseForNodes>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<nodeSignature>},
    {"valueNoiseVectorForNodes", kv::method<pyValueNoiseVectorForNodes>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<nodeVectorSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    kv::Sibling random(random::kModule);
    if (!random.function("randomScalar", randomScalar)) return false;
    if (PyModule_AddFunctions(module, methods) < 0) return false;
    kv::Exports exports(module);
    return exports.function<ValueNoise1D>("valueNoise1D", valueNoise1D);
}

}  // namespace
}  // namespace kalvor::value_noise

KV_MODULE(value_noise, kalvor::value_noise)
