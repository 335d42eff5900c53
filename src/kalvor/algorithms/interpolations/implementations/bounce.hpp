// The bounce family: arcs of halving width whose heights follow a base; the shape B (bounceOut) is
// shared by the three variants through the family's second slot.
#pragma once
#include "kalvor/algorithms/interpolations/implementations/families.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kalvor::implementations {
namespace {

// Past this many arcs every width is NaN (2^(n-1) overflows), so longer tables change no result.
constexpr std::int32_t kMostArcs = 1025;

double zeroWidth() {
    PyErr_SetString(PyExc_ZeroDivisionError, "float division");
    kv::reportUnraisable(kv::qualified<kModule, "BounceInterpolationCore", "bounceOut">);
    return 0.0;
}

// The tables are the curve's own and never change; their lengths are read anyway, so the walk stays
// inside whatever buffers the lists hold.
double bounceOut(BounceObject* self, double x) {
    const DoubleList* widths = self->widths;
    const DoubleList* heights = self->heights;
    Py_ssize_t arcs = std::min(widths->length, heights->length);
    if (arcs <= 0) return 1.0;
    x = x + widths->data[0] / 2.0;
    for (Py_ssize_t i = 0; i < arcs; ++i) {
        double w = widths->data[i];
        if (x <= w) {
            if (w == 0.0) return zeroWidth();
            double t = x / w;
            double z = (4.0 / w) * heights->data[i] * t;
            return 1.0 - w * (z - t * z);
        }
        x = x - w;
    }
    // Past the last arc: height 0, so 1 for a finite x and NaN for a NaN or infinite one.
    double w = widths->data[arcs - 1];
    if (w == 0.0) return zeroWidth();
    double z = (4.0 / w) * 0.0 * x;
    return 1.0 - w * (z - x * z);
}

struct Bounce : Named<"Bounce"> {
    using Layout = BounceObject;
    using Table = BounceTable;

    static void fill(Table& table, Evaluate evaluate) {
        table.evaluate = evaluate;
        table.bounceOut = bounceOut;
    }

    struct Prepared {
        kv::Ref widths, heights;
    };

    // n arcs from bounces + 1, wrapped in 32 bits; the first is w0 = 2^(n-1) / (2^n - 2^(n-2) - 1)
    // wide and each next one half as wide, so the arcs fill the range starting half way into the
    // first. Heights are the widths times the single-precision base, the first arc's is 1.
    static bool prepare(PyTypeObject* type, PyObject* args, PyObject* kwargs, Prepared& prepared) {
        std::array<PyObject*, 2> bound;
        std::int32_t bounces;
        float base;
        if (!bindArguments(type, args, kwargs, std::array{"bounces", "base"}, 2, bound) ||
            !toInt32(bound[0], bounces) || !kv::toFloat(bound[1], base))
            return false;
        auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(bounces) + 1u);
        if (n <= 0) n = 1;
        std::int32_t arcs = std::min(n, kMostArcs);
        double first = std::pow(2.0, n - 1.0) / (std::pow(2.0, n) - std::pow(2.0, n - 2.0) - 1.0);

        DoubleList* widths = doubleList.create(arcs);
        prepared.widths = kv::Ref::steal(reinterpret_cast<PyObject*>(widths));
        if (widths == nullptr) return false;
        DoubleList* heights = doubleList.create(arcs);
        prepared.heights = kv::Ref::steal(reinterpret_cast<PyObject*>(heights));
        if (heights == nullptr) return false;
        for (std::int32_t i = 0; i < arcs; ++i) {
            double width = i == 0 ? first : first / std::pow(2.0, i);
            widths->data[i] = width;
            heights->data[i] = width * static_cast<double>(base);
        }
        heights->data[0] = 1.0;
        return true;
    }
    static void store(Layout& self, Prepared& prepared) {
        self.widths = reinterpret_cast<DoubleList*>(prepared.widths.release());
        self.heights = reinterpret_cast<DoubleList*>(prepared.heights.release());
    }
    // Kept as the family promises, although with a large base an arc dips below 0.
    static std::int32_t clamped(Layout&) { return 1; }

    static double shape(Layout& c, double x) {
        return static_cast<const BounceTable*>(c.core.table)->bounceOut(&c, x);
    }
    static double in(Layout& c, double x) { return 1.0 - shape(c, 1.0 - x); }
    static double out(Layout& c, double x) { return shape(c, x); }
    static double inOut(Layout& c, double x) {
        if (x <= 0.5) return 0.5 * (1.0 - shape(c, 1.0 - 2.0 * x));
        return 0.5 * shape(c, 2.0 * x - 1.0) + 0.5;
    }
};

}  // namespace
}  // namespace kalvor::implementations
