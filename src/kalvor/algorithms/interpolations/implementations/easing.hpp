// Linear, the power classes and the exponential, circular, sine, back and elastic families. The
// formulas are written as the curves are defined, operation by operation: Out is not computed as
// 1 - In(1 - x), whose rounding differs.
#pragma once
#include "kalvor/algorithms/interpolations/implementations/families.hpp"

#include <algorithm>
#include <cmath>

namespace kalvor::implementations {
namespace {

// Turns constructor arguments into stored factors and evaluates the easing formulas from them.
// Where a curve has parameters, prepare binds and converts them, store derives the fields of the
// new object, and the formulas then only read those fields. The descriptions with a Named prefix
// give in, out and inOut, which Family wraps into the tables of its classes; Linear and the power
// formulas stand apart, one formula to a class. The two-part inOut formulas use a scaled first
// half up to x = 0.5 and a shifted second half after it, and both give 0.5 in the middle.
constexpr double kPi = 3.141592653589793;

// --- Linear and the power classes, each derived from the base directly ----------------------------

struct Linear : NoParameters, OneSlotTable {
    using Layout = PlainCurveObject;
    // Mixed reads this flag: a blend counts as clamped only if both its sides do and its factor
    // lies in 0 to 1.
    static std::int32_t clamped(Layout&) { return 1; }
    static double evaluate(Layout&, double x) { return x; }
};

// The exponent is raised to 1 when below it; the factors follow the raised exponent.
template <class Layout_>
struct Power : OneSlotTable {
    using Layout = Layout_;
    struct Prepared {
        // It has to be a whole number: the out formulas raise the negative x - 1 to it, and
        // std::pow gives NaN for a negative base with a fractional exponent.
        std::int32_t exponent;
    };
    static bool prepare(PyTypeObject* type, PyObject* args, PyObject* kwargs, Prepared& prepared) {
        // Left uninitialised, so it may be read only after bindArguments has succeeded; the &&
        // below keeps that order.
        std::array<PyObject*, 1> bound;
        return bindArguments(type, args, kwargs, std::array{"exponent"}, 1, bound) &&
               toInt32(bound[0], prepared.exponent);
    }
    static void store(Layout& self, Prepared& prepared) {
        // The limit comes before the parity test, so an exponent of 0 or -4 becomes 1 and counts
        // as odd.
        self.exponent = std::max<std::int32_t>(prepared.exponent, 1);
        bool odd = self.exponent % 2 != 0;
        // Below x = 1 the power of x - 1 is negative for an odd exponent and positive for an even
        // one. The sign chosen here makes the term lower the result from 1 in both cases.
        if constexpr (std::is_same_v<Layout, PowerOutObject>) self.factor = odd ? 1 : -1;
        if constexpr (std::is_same_v<Layout, PowerInOutObject>) self.factor = odd ? 0.5 : -0.5;
    }
    static std::int32_t clamped(Layout&) { return 1; }
};

double powerIn(PowerInObject& self, double x) { return std::pow(x, self.exponent); }

double powerOut(PowerOutObject& self, double x) {
    // Exponent 2 at x = 0.5 gives -1 * 0.25 + 1 = 0.75, and exponent 3 gives 1 * -0.125 + 1 =
    // 0.875.
    return self.factor * std::pow(x - 1.0, self.exponent) + 1.0;
}

double powerInOut(PowerInOutObject& self, double x) {
    if (x <= 0.5) return 0.5 * std::pow(2.0 * x, self.exponent);
    // With exponent 2 and x = 0.75 the power is (-0.5)^2 = 0.25, so the result is -0.5 * 0.25 + 1
    // = 0.875.
    return self.factor * std::pow(2.0 * (x - 1.0), self.exponent) + 1.0;
}

// --- Exponential -----------------------------------------------------------------------------------

struct Exponential : OneSlotTable, Named<"Exponential"> {
    using Layout = ExponentialObject;

    struct Prepared {
        std::int32_t exponent;
        double base, minValue, scale;
    };

    // The limits keep base^-exponent finite: 0.0001^-70 is 1e280.
    static bool prepare(PyTypeObject* type, PyObject* args, PyObject* kwargs, Prepared& prepared) {
        std::array<PyObject*, 2> bound;
        double base;
        std::int32_t exponent;
        if (!bindArguments(type, args, kwargs, std::array{"base", "exponent"}, 2, bound) ||
            !kv::toDouble(bound[0], base) || !toInt32(bound[1], exponent))
            return false;
        // An exponent of 0 or less becomes 0, which makes minValue 1 and the span 0, so it ends in
        // the ZeroDivisionError below.
        prepared.exponent = exponent <= 0 ? 0 : std::min<std::int32_t>(exponent, 70);
        // A base of 1 would leave a zero span for every exponent, so it is moved to 1.0001. A NaN
        // base fails the comparison and becomes 0.0001.
        prepared.base = base == 1.0 ? 1.0001 : (base > 0.0001 ? base : 0.0001);
        // Base 2 and exponent 5 give 2^-5 = 0.03125, a span of 0.96875 and a scale of about 1.032.
        // A base below 1 makes both span and scale negative, and the two signs cancel in the
        // formulas.
        prepared.minValue = std::pow(prepared.base, -prepared.exponent);
        double span = 1.0 - prepared.minValue;
        if (span == 0.0) {
            PyErr_SetString(PyExc_ZeroDivisionError, "float division");
            return false;
        }
        prepared.scale = 1.0 / span;
        return true;
    }
    static void store(Layout& self, Prepared& prepared) {
        self.exponent = prepared.exponent;
        self.base = prepared.base;
        self.minValue = prepared.minValue;
        self.scale = prepared.scale;
    }
    static std::int32_t clamped(Layout&) { return 1; }

    // Subtracting minValue puts the start at 0, and scale then stretches the end, 1 - minValue, to
    // 1.
    static double in(Layout& c, double x) {
        return (std::pow(c.base, c.exponent * (x - 1.0)) - c.minValue) * c.scale;
    }
    static double out(Layout& c, double x) {
        return 1.0 - (std::pow(c.base, -c.exponent * x) - c.minValue) * c.scale;
    }
    static double inOut(Layout& c, double x) {
        if (x <= 0.5) return 0.5 * (std::pow(c.base, c.exponent * (2.0 * x - 1.0)) - c.minValue) * c.scale;
        return 0.5 * (2.0 - (std::pow(c.base, -c.exponent * (2.0 * x - 1.0)) - c.minValue) * c.scale);
    }
};

// --- Circular and sine -----------------------------------------------------------------------------

struct Circular : NoParameters, OneSlotTable, Named<"Circular"> {
    using Layout = PlainCurveObject;
    static std::int32_t clamped(Layout&) { return 1; }

    // The root needs x within -1 to 1 and is NaN beyond. At x = 0.6 the result is 1 - sqrt(0.64) =
    // 0.2.
    static double in(Layout&, double x) { return 1.0 - std::sqrt(1.0 - x * x); }
    static double out(Layout&, double x) { return std::sqrt(1.0 - (x - 1.0) * (x - 1.0)); }
    static double inOut(Layout&, double x) {
        if (x <= 0.5) return 0.5 * (1.0 - std::sqrt(1.0 - (2.0 * x) * (2.0 * x)));
        double t = 2.0 * (x - 1.0);
        return 0.5 * (std::sqrt(1.0 - t * t) + 1.0);
    }
};

struct Sin : NoParameters, OneSlotTable, Named<"Sin"> {
    using Layout = PlainCurveObject;
    static std::int32_t clamped(Layout&) { return 1; }

    static double in(Layout&, double x) { return 1.0 - std::cos((x * kPi) * 0.5); }
    static double out(Layout&, double x) { return std::sin((x * kPi) * 0.5); }
    // One formula over the whole range: it is symmetric already.
    static double inOut(Layout&, double x) { return 0.5 * (1.0 - std::cos(x * kPi)); }
};

// --- Back ------------------------------------------------------------------------------------------

struct Back : OneSlotTable, Named<"Back"> {
    using Layout = BackObject;

    struct Prepared {
        double scale;
    };
    static bool prepare(PyTypeObject* type, PyObject* args, PyObject* kwargs, Prepared& prepared) {
        std::array<PyObject*, 1> bound;
        return bindArguments(type, args, kwargs, std::array{"scale"}, 1, bound) &&
               kv::toDouble(bound[0], prepared.scale);
    }
    static void store(Layout& self, Prepared& prepared) { self.scale = prepared.scale; }
    // It overshoots on purpose.
    static std::int32_t clamped(Layout&) { return 0; }

    // For a positive scale the result is negative until x reaches scale / (scale + 1). Scale 1.7
    // at x = 0.5 gives 0.25 * (1.35 - 1.7) = -0.0875; scale 0 leaves the plain cube of x.
    static double in(Layout& c, double x) { return x * x * ((c.scale + 1.0) * x - c.scale); }
    static double out(Layout& c, double x) {
        double t = x - 1.0;
        return t * t * ((c.scale + 1.0) * t + c.scale) + 1.0;
    }
    static double inOut(Layout& c, double x) {
        if (x <= 0.5) {
            double t = 2.0 * x;
            return 0.5 * (t * t) * ((c.scale + 1.0) * t - c.scale);
        }
        double t = 2.0 * (x - 1.0);
        return 0.5 * (t * t) * ((c.scale + 1.0) * t + c.scale) + 1.0;
    }
};

// --- Elastic ---------------------------------------------------------------------------------------

struct Elastic : OneSlotTable, Named<"Elastic"> {
    using Layout = ElasticObject;

    struct Prepared {
        std::int32_t bounces;
        double base, exponent;
    };
    static bool prepare(PyTypeObject* type, PyObject* args, PyObject* kwargs, Prepared& prepared) {
        std::array<PyObject*, 3> bound;
        return bindArguments(type, args, kwargs, std::array{"bounces", "base", "exponent"}, 3, bound) &&
               toInt32(bound[0], prepared.bounces) && kv::toDouble(bound[1], prepared.base) &&
               kv::toDouble(bound[2], prepared.exponent);
    }
    // A NaN base fails base > 0 and becomes 0 too.
    static void store(Layout& self, Prepared& prepared) {
        std::int32_t n = std::max<std::int32_t>(prepared.bounces, 0);
        // The sine at t = 1 is -1 for an even count and 1 for an odd one, so this sign makes shape
        // end at 1. For 6 bounces the angle is -6.5 * kPi, its sine is -1, and -1 * -1 = 1.
        self.factor = n % 2 != 0 ? 1 : -1;
        self.bounceFactor = -(n + 0.5) * kPi;
        self.base = prepared.base > 0.0 ? prepared.base : 0.0;
        self.exponent = prepared.exponent;
    }
    static std::int32_t clamped(Layout&) { return 0; }

    // The power term is 1 at t = 1 whatever the base, so the end value depends on the sine and
    // factor alone.
    static double shape(Layout& c, double t) {
        return std::pow(c.base, (t - 1.0) * c.exponent) * std::sin(t * c.bounceFactor) * c.factor;
    }
    static double in(Layout& c, double x) { return shape(c, x); }
    static double out(Layout& c, double x) { return 1.0 - shape(c, 1.0 - x); }
    static double inOut(Layout& c, double x) {
        if (x <= 0.5) return 0.5 * shape(c, 2.0 * x);
        return 1.0 - 0.5 * shape(c, 2.0 * (1.0 - x));
    }
};

}  // namespace
}  // namespace kalvor::implementations
