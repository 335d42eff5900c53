// The points of revolve's rings: the cosines and sines of a ring's angles, computed once per call
// since they depend only on the resolution, and the loop that turns them into one ring's points,
// compiled for every instruction set of kit/dispatch.hpp. Double precision from single-precision
// operands, one rounding after every operation (nothing contracted), so every set agrees.
#pragma once
#include "kalvor/math/types.hpp"
#include "kit/dispatch.hpp"

#include <array>
#include <cmath>
#include <memory>
#include <new>

namespace kalvor::revolve {

inline constexpr double kTau = 6.283185307179586;

struct Turns {
    std::unique_ptr<double[]> cosines, sines;

    // False when the memory is not there.
    bool make(int resolution) {
        const auto n = static_cast<std::size_t>(resolution);
        cosines.reset(new (std::nothrow) double[n]);
        sines.reset(new (std::nothrow) double[n]);
        if (!cosines || !sines) return false;
        float angleStep = static_cast<float>(kTau / static_cast<double>(static_cast<float>(resolution)));
        // Accumulated in single precision, not j * angleStep: the points depend on it to the bit.
        float angle = 0.0f;
        for (std::size_t j = 0; j < n; ++j) {
            cosines[j] = std::cos(static_cast<double>(angle));
            sines[j] = std::sin(static_cast<double>(angle));
            angle += angleStep;
        }
        return true;
    }
};

inline float ringComponent(float x, float y, double c, double s, float radius, float center) {
    double turned = static_cast<double>(x) * c + static_cast<double>(y) * s;
    return static_cast<float>(turned * static_cast<double>(radius) + static_cast<double>(center));
}

// The ring around `center` of `radius` in the plane of the unit directions x and y.
struct Ring {
    Vector3 center, x, y;
    float radius;
};

template <kv::VectorIsa I>
void writeRing(const Ring& ring, const double* c, const double* s, int resolution, Vector3* out) {
    kv::OnIsa<I>::run([&] {
        const Ring r = ring;
        for (int j = 0; j < resolution; ++j)
            out[j] = {ringComponent(r.x.x, r.y.x, c[j], s[j], r.radius, r.center.x),
                      ringComponent(r.x.y, r.y.y, c[j], s[j], r.radius, r.center.y),
                      ringComponent(r.x.z, r.y.z, c[j], s[j], r.radius, r.center.z)};
    });
}

using RingLoop = void(const Ring& ring, const double* c, const double* s, int resolution, Vector3* out);

inline constexpr kv::PerIsa<RingLoop> ringLoops{
    writeRing<kv::VectorIsa::baseline>, writeRing<kv::VectorIsa::avx2>, writeRing<kv::VectorIsa::avx512>};

}  // namespace kalvor::revolve
