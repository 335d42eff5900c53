// Stand-in for the add-on's kalvor.math.vector: Vector3 arithmetic in single precision. Every
// result is computed into a local first, so a result that is also an operand still comes out right.
#include "kalvor/math/vector.hpp"

#include "kit/kit.hpp"

#include <cmath>
#include <limits>

namespace kalvor::vector {
namespace {

float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(const Vector3& v) { return std::sqrt(dot(v, v)); }
Vector3 scaled(const Vector3& v, float f) { return {v.x * f, v.y * f, v.z * f}; }

Vector3 normalized(const Vector3& v) {
    float l = length(v);
    return l == 0.0f ? Vector3{0.0f, 0.0f, 0.0f} : Vector3{v.x / l, v.y / l, v.z / l};
}

void addVec3(Vector3* r, Vector3* a, Vector3* b) { *r = {a->x + b->x, a->y + b->y, a->z + b->z}; }
void subVec3(Vector3* r, Vector3* a, Vector3* b) { *r = {a->x - b->x, a->y - b->y, a->z - b->z}; }
void multVec3(Vector3* r, Vector3* a, Vector3* b) { *r = {a->x * b->x, a->y * b->y, a->z * b->z}; }

float quotient(float a, float b) { return b == 0.0f ? 0.0f : a / b; }
void divideVec3(Vector3* r, Vector3* a, Vector3* b) {
    *r = {quotient(a->x, b->x), quotient(a->y, b->y), quotient(a->z, b->z)};
}

void crossVec3(Vector3* r, Vector3* a, Vector3* b) {
    *r = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

// The host's vector operations sum single-precision products in double precision, and take a
// vector this short to have no direction.
constexpr double kTinySquaredLength = 1e-35;

double wideDot(const Vector3& a, const Vector3& b) {
    return double{a.x * b.x} + double{a.y * b.y} + double{a.z * b.z};
}

Vector3 hostNormalized(const Vector3& v) {
    double squared = wideDot(v, v);
    if (squared <= kTinySquaredLength) return {0.0f, 0.0f, 0.0f};
    return scaled(v, static_cast<float>(1.0 / static_cast<float>(std::sqrt(squared))));
}

// The part of a along b, as the host's Vector.project: no number at all when b is zero.
void projectVec3(Vector3* r, Vector3* a, Vector3* b) {
    double squared = wideDot(*b, *b);
    float factor = squared == 0.0 ? std::numeric_limits<float>::quiet_NaN()
                                  : static_cast<float>(wideDot(*a, *b) / squared);
    *r = scaled(*b, factor);
}

// a mirrored at the plane whose normal is b, as the host's Vector.reflect; a itself when b is too
// short to have a direction.
void reflectVec3(Vector3* r, Vector3* a, Vector3* b) {
    Vector3 n = hostNormalized(*b);
    auto twice = static_cast<float>(2.0 * wideDot(*a, n));
    *r = {a->x - n.x * twice, a->y - n.y * twice, a->z - n.z * twice};
}

// Nearest whole multiple of the step, an exact half going to the even multiple as the
// interpreter's round() does; a's component where the step's is 0.
float snap(float a, float step) { return step == 0.0f ? a : std::nearbyint(a / step) * step; }
void snapVec3(Vector3* r, Vector3* a, Vector3* step) {
    *r = {snap(a->x, step->x), snap(a->y, step->y), snap(a->z, step->z)};
}

void absoluteVec3(Vector3* r, Vector3* a) { *r = {std::fabs(a->x), std::fabs(a->y), std::fabs(a->z)}; }
void normalizeVec3(Vector3* r, Vector3* a) { *r = normalized(*a); }
void normalizeVec3_InPlace(Vector3* v) { *v = normalized(*v); }
// As the host's a.normalized() * length.
void normalizeLengthVec3(Vector3* r, Vector3* a, float l) { *r = scaled(hostNormalized(*a), l); }
void scaleVec3(Vector3* r, Vector3* a, float factor) { *r = scaled(*a, factor); }

void mixVec3(Vector3* r, Vector3* a, Vector3* b, float f) {
    float g = 1.0f - f;
    *r = {a->x * g + b->x * f, a->y * g + b->y * f, a->z * g + b->z * f};
}

float lengthVec3(Vector3* v) { return length(*v); }

Vector3 difference(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float distanceVec3(Vector3* a, Vector3* b) { return length(difference(*a, *b)); }
float distanceSquaredVec3(Vector3* a, Vector3* b) {
    Vector3 d = difference(*a, *b);
    return dot(d, d);
}

bool startUp(PyObject* module) {
    kv::Exports e(module);
    return e.function<DoubleVectorFunction>("addVec3", addVec3) &&
           e.function<DoubleVectorFunction>("subVec3", subVec3) &&
           e.function<DoubleVectorFunction>("multVec3", multVec3) &&
           e.function<DoubleVectorFunction>("divideVec3", divideVec3) &&
           e.function<DoubleVectorFunction>("crossVec3", crossVec3) &&
           e.function<DoubleVectorFunction>("projectVec3", projectVec3) &&
           e.function<DoubleVectorFunction>("reflectVec3", reflectVec3) &&
           e.function<DoubleVectorFunction>("snapVec3", snapVec3) &&
           e.function<SingleVectorFunction>("absoluteVec3", absoluteVec3) &&
           e.function<SingleVectorFunction>("normalizeVec3", normalizeVec3) &&
           e.function<VectorFloatFunction>("normalizeLengthVec3", normalizeLengthVec3) &&
           e.function<VectorFloatFunction>("scaleVec3", scaleVec3) &&
           e.function<MixFunction>("mixVec3", mixVec3) &&
           e.function<LengthFunction>("lengthVec3", lengthVec3) &&
           e.function<DistanceFunction>("distanceVec3", distanceVec3) &&
           e.function<DistanceFunction>("distanceSquaredVec3", distanceSquaredVec3) &&
           e.function<InPlaceFunction>("normalizeVec3_InPlace", normalizeVec3_InPlace);
}

}  // namespace
}  // namespace kalvor::vector

KV_MODULE(vector, kalvor::vector)
