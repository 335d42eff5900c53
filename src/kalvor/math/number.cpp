// kalvor.math.number: the scalar functions behind the float operations, one leaf each.
// Every test is a plain IEEE comparison, so a NaN never equals 0 or 1 and takes the computing branch.
#include "kalvor/math/number.hpp"

#include "kit/kit.hpp"

#include <cmath>

namespace kalvor::number {
namespace {

// Written by the start-up after publishing and never again; asin_Save reads it on every call.
double PI_HALF = 0.0;
double PI_QUARTER = 0.0;
constexpr double kPi = 3.141592653589793;

double add(double x, double y) { return x + y; }
double subtract(double x, double y) { return x - y; }
double multiply(double x, double y) { return x * y; }

double divide_Save(double x, double y) { return y == 0 ? 0.0 : x / y; }

// The floored remainder, signed like y: fmod's remainder moves by y when exactly one is negative.
// So an infinite y with a finite x of the other sign yields that infinity.
double modulo_Save(double x, double y) {
    if (y == 0) return 0.0;
    double r = std::fmod(x, y);
    if (r != 0 && ((r < 0) != (y < 0))) return r + y;
    return r;
}

double floorDivision_Save(double x, double y) { return y == 0 ? 0.0 : std::floor(x / y); }

// A negative (or NaN) base has a real power only for a whole exponent.
double power_Save(double base, double exponent) {
    if (base >= 0) return std::pow(base, exponent);
    double fraction = std::fmod(exponent, 1.0);
    if (fraction < 0) fraction += 1.0;
    return fraction == 0 ? std::pow(base, exponent) : 0.0;
}

double minimum(double x, double y) { return x < y ? x : y; }
double maximum(double x, double y) { return x > y ? x : y; }
double absolute(double x) { return x < 0 ? -x : x; }
double invert(double x) { return -x; }
double reciprocal_Save(double x) { return x == 0 ? 0.0 : 1.0 / x; }
double sqrt_Save(double x) { return x >= 0 ? std::sqrt(x) : 0.0; }

double asin_Save(double x) {
    if (x < -1) return -PI_HALF;
    if (x > 1) return PI_HALF;
    return std::asin(x);
}

double acos_Save(double x) {
    if (x < -1) return kPi;
    if (x > 1) return 0.0;
    return std::acos(x);
}

// Nearest multiple of step; an exact half goes to the lower quotient.
double snap_Save(double x, double step) {
    if (step == 0) return x;
    return std::ceil(x / step - 0.5) * step;
}

// The branches test x > 0 and x < 0, so a zero x always comes out with its sign flipped.
double copySign(double x, double y) {
    if (y >= 0) return x > 0 ? x : -x;
    return x < 0 ? x : -x;
}

double logarithm_Save(double a, double base) {
    if (a <= 0) return 0.0;
    if (base <= 0 || base == 1) return std::log(a);
    return std::log(a) / std::log(base);
}

double clamp(double x, double minValue, double maxValue) {
    if (x < minValue) return minValue;
    if (maxValue < x) return maxValue;
    return x;
}

bool startUp(PyObject* module) {
    kv::Exports exports(module);
    bool published =
        exports.constant("PI_HALF", &PI_HALF) && exports.constant("PI_QUARTER", &PI_QUARTER) &&
        exports.function<Binary>("add", add) && exports.function<Binary>("subtract", subtract) &&
        exports.function<Binary>("multiply", multiply) &&
        exports.function<Binary>("divide_Save", divide_Save) &&
        exports.function<Binary>("modulo_Save", modulo_Save) &&
        exports.function<Binary>("floorDivision_Save", floorDivision_Save) &&
        exports.function<Binary>("power_Save", power_Save) &&
        exports.function<Binary>("min", minimum) && exports.function<Binary>("max", maximum) &&
        exports.function<Unary>("abs", absolute) && exports.function<Unary>("invert", invert) &&
        exports.function<Unary>("reciprocal_Save", reciprocal_Save) &&
        exports.function<Unary>("sqrt_Save", sqrt_Save) &&
        exports.function<Unary>("asin_Save", asin_Save) &&
        exports.function<Unary>("acos_Save", acos_Save) &&
        exports.function<Binary>("snap_Save", snap_Save) &&
        exports.function<Binary>("copySign", copySign) &&
        exports.function<Binary>("logarithm_Save", logarithm_Save) &&
        exports.function<Ternary>("clamp", clamp);
    if (!published) return false;
    PI_HALF = 1.5707963267948966;
    PI_QUARTER = 0.7853981633974483;
    return true;
}

}  // namespace
}  // namespace kalvor::number

KV_MODULE(number, kalvor::number)
