// Stand-in for the add-on's kalvor.math.matrix: transforms on Matrix3 / Matrix4 in single precision.
// Matrices are worked on as row-major arrays copied in and out, so an output may also be an input.
#include "kalvor/math/matrix.hpp"

#include "kalvor/math/conversion.hpp"
#include "kit/kit.hpp"

#include <cmath>
#include <cstring>

namespace kalvor::matrix {
namespace {

// Elements are e[row][column]. It stays a plain aggregate so that it can be brace-initialised and
// copied bytewise.
template <int N>
struct Grid {
    float e[N][N];
};
using Grid3 = Grid<3>;
using Grid4 = Grid<4>;

// Anything not the size of Matrix4 counts as 3x3, so these templates are meant for Matrix3 and
// Matrix4 alone.
template <class M>
constexpr int sizeOf = sizeof(M) == sizeof(Matrix4) ? 4 : 3;
template <class M>
using GridOf = Grid<sizeOf<M>>;

// load and store copy whole objects bytewise, so the sizes must agree. The check does not cover
// field order: the structs must also be declared row by row.
static_assert(sizeof(Grid3) == sizeof(Matrix3) && sizeof(Grid4) == sizeof(Matrix4));

template <class M>
GridOf<M> load(const M& m) {
    GridOf<M> g;
    std::memcpy(&g, &m, sizeof m);
    return g;
}
template <class M>
void store(M* m, const GridOf<M>& g) {
    std::memcpy(m, &g, sizeof *m);
}

// Builds the result in a local, row i of `a` times column j of `b`. Vectors are treated as columns
// in this file, so the product applies `b` first and `a` second.
template <int N>
Grid<N> product(const Grid<N>& a, const Grid<N>& b) {
    Grid<N> r;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < N; ++k) sum += a.e[i][k] * b.e[k][j];
            r.e[i][j] = sum;
        }
    return r;
}

Grid3 identity3() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

// Drops the fourth row and column, and the translation with them.
Grid3 block(const Grid4& g) {
    Grid3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.e[i][j] = g.e[i][j];
    return r;
}

// m in the upper-left block, the translation (tx, ty, tz) and the fourth row 0, 0, 0, 1.
Grid4 widen(const Grid3& m, float tx = 0.0f, float ty = 0.0f, float tz = 0.0f) {
    // The translation goes in the fourth column, the a14, a24 and a34 that `point` adds.
    return {{{m.e[0][0], m.e[0][1], m.e[0][2], tx},
             {m.e[1][0], m.e[1][1], m.e[1][2], ty},
             {m.e[2][0], m.e[2][1], m.e[2][2], tz},
             {0, 0, 0, 1}}};
}

// A Matrix4 is overwritten completely: its former translation is reset to zero and its fourth row
// to 0, 0, 0, 1. The branch is chosen at compile time because a 4x4 grid cannot be stored in a
// Matrix3.
template <class M>
void storeRotation(M* m, const Grid3& r) {
    if constexpr (sizeOf<M> == 4)
        store(m, widen(r));
    else
        store(m, r);
}

// The right-handed rotation by `angle` about axis 0 (x), 1 (y) or 2 (z).
Grid3 axisRotation(int axis, float angle) {
    // The angle is in radians. A quarter turn about axis 2 has c = 0 and s = 1 up to rounding, and
    // takes (1, 0, 0) to (0, 1, 0).
    float c = std::cos(angle), s = std::sin(angle);
    switch (axis) {
        case 0: return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
        case 1: return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
        default: return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
    }
}

// t = c·b·a, so a applies first.
Grid3 reversedProduct(const Grid3& a, const Grid3& b, const Grid3& c) { return product(c, product(b, a)); }

// An order code outside 0..5 is treated as 0, "XYZ", since these functions return no error;
// toPyEuler3 raises for the same value.
Grid3 eulerRotation(const Euler3& rotation) {
    int code = rotation.order >= 0 && rotation.order < 6 ? rotation.order : 0;
    // Indexed by axis, not by turn. For code 4, "ZXY", `first` is 2 and picks rotation.z, and the
    // result is R_Y·R_X·R_Z.
    const float angles[3] = {rotation.x, rotation.y, rotation.z};
    int first = conversion::eulerAxis(code, 0), second = conversion::eulerAxis(code, 1),
        third = conversion::eulerAxis(code, 2);
    return reversedProduct(axisRotation(first, angles[first]), axisRotation(second, angles[second]),
                           axisRotation(third, angles[third]));
}

void setIdentityMatrix(Matrix4* m) { store(m, widen(identity3())); }

// Both inputs are loaded before the store, so t may be the same matrix as a or b.
void multMatrix4(Matrix4* t, Matrix4* a, Matrix4* b) { store(t, product(load(*a), load(*b))); }

// Multiplies only the 3x3 blocks. The translation is taken unchanged from a when keepFirst is
// nonzero, else from b; the other one is dropped, and the fourth row becomes 0, 0, 0, 1.
void multMatrix3Parts(Matrix4* t, Matrix4* a, Matrix4* b, int keepFirst) {
    Grid4 ga = load(*a), gb = load(*b);
    // Refers to a local copy, so the kept translation is still right when t is also a or b.
    const Grid4& kept = keepFirst ? ga : gb;
    store(t, widen(product(block(ga), block(gb)), kept.e[0][3], kept.e[1][3], kept.e[2][3]));
}

// Gives t = c·b·a: the arguments stand in the order they apply to a vector, the opposite of
// multMatrix4.
void mult3xMatrix_Reversed(Matrix3* t, Matrix3* a, Matrix3* b, Matrix3* c) {
    store(t, reversedProduct(load(*a), load(*b), load(*c)));
}

void convertMatrix3ToMatrix4(Matrix4* t, Matrix3* m) { store(t, widen(load(*m))); }

void setScaleMatrix(Matrix4* m, Vector3* s) {
    store(m, Grid4{{{s->x, 0, 0, 0}, {0, s->y, 0, 0}, {0, 0, s->z, 0}, {0, 0, 0, 1}}});
}

void setShiftMatrix(Matrix4* m, Vector3* v) { store(m, widen(identity3(), v->x, v->y, v->z)); }

template <class M>
void setRotationMatrix(M* m, Euler3* rotation) {
    storeRotation(m, eulerRotation(*rotation));
}

// The axis is a template argument, so each instance has the plain (matrix, angle) signature that
// startUp exports under an X, Y or Z name.
template <class M, int Axis>
void setAxisRotationMatrix(M* m, float angle) {
    storeRotation(m, axisRotation(Axis, angle));
}

// Uses the 3x3 block alone, so a translation has no effect. Lengths change if the matrix scales.
template <class M>
Vector3 direction(const M& m, const Vector3& v) {
    GridOf<M> g = load(m);
    return {g.e[0][0] * v.x + g.e[0][1] * v.y + g.e[0][2] * v.z,
            g.e[1][0] * v.x + g.e[1][1] * v.y + g.e[1][2] * v.z,
            g.e[2][0] * v.x + g.e[2][1] * v.y + g.e[2][2] * v.z};
}

// Shifts by the fourth column after the 3x3 block is applied. With a shift of (1, 2, 3), (1, 1, 1)
// becomes (2, 3, 4), while `direction` leaves it as it is. The fourth row is not read, so there is
// no perspective divide.
Vector3 point(const Matrix4& m, const Vector3& v) {
    Vector3 d = direction(m, v);
    return {d.x + m.a14, d.y + m.a24, d.z + m.a34};
}

// The result is complete before it is assigned, so t may be the same vector as v.
void transformVec3AsDirection(Vector3* t, Vector3* v, Matrix4* m) { *t = direction(*m, *v); }
void transformVec3AsPoint(Vector3* t, Vector3* v, Matrix4* m) { *t = point(*m, *v); }
void transformVec3AsPoint_InPlace(Vector3* v, Matrix4* m) { *v = point(*m, *v); }
template <class M>
void transformVec3AsDirection_InPlace(Vector3* v, M* m) {
    *v = direction(*m, *v);
}

// Each axis (column) of the 3x3 block at length 1; a zero axis stays zero, the rest is copied.
template <class M>
void normalizeMatrix_3x3_Part(M* t, M* m) {
    GridOf<M> g = load(*m);
    for (int j = 0; j < 3; ++j) {
        // Walks down column j, not along a row: an axis of (3, 4, 0) has length 5 and becomes
        // (0.6, 0.8, 0).
        float length = std::sqrt(g.e[0][j] * g.e[0][j] + g.e[1][j] * g.e[1][j] + g.e[2][j] * g.e[2][j]);
        // Dividing a zero axis by its length would fill it with NaN.
        if (length == 0.0f) continue;
        for (int i = 0; i < 3; ++i) g.e[i][j] /= length;
    }
    store(t, g);
}

// T·R·S: the rotation's axes scaled by the scale, then moved by the translation.
void setComposedMatrix(Matrix4* t, Vector3* translation, Euler3* rotation, Vector3* scale) {
    Grid3 r = eulerRotation(*rotation);
    const float s[3] = {scale->x, scale->y, scale->z};
    // Scaling column j by s[j] equals multiplying by a scale matrix on the right, so a vector is
    // scaled before it is rotated. With a quarter turn about z and scale (2, 1, 1), (1, 0, 0) ends
    // at (0, 2, 0) before the translation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.e[i][j] *= s[j];
    store(t, widen(r, translation->x, translation->y, translation->z));
}

bool startUp(PyObject* module) {
    kv::Exports e(module);
    // Several names are exported twice, once for Matrix3 and once for Matrix4. The signature in
    // the template argument is what tells the two apart, so it must match the instance passed with
    // it.
    return e.function<SetIdentity<Matrix4>>("setIdentityMatrix", setIdentityMatrix) &&
           e.function<MultMatrix4>("multMatrix4", multMatrix4) &&
           e.function<MultMatrix3Parts>("multMatrix3Parts", multMatrix3Parts) &&
           e.function<Mult3xMatrixReversed>("mult3xMatrix_Reversed", mult3xMatrix_Reversed) &&
           e.function<ConvertMatrix3ToMatrix4>("convertMatrix3ToMatrix4", convertMatrix3ToMatrix4) &&
           e.function<SetScaleMatrix>("setScaleMatrix", setScaleMatrix) &&
           e.function<SetShiftMatrix>("setShiftMatrix", setShiftMatrix) &&
           e.function<SetRotation<Matrix3>>("setRotationMatrix", setRotationMatrix<Matrix3>) &&
           e.function<SetRotation<Matrix4>>("setRotationMatrix", setRotationMatrix<Matrix4>) &&
           e.function<SetAxisRotation<Matrix3>>("setRotationXMatrix", setAxisRotationMatrix<Matrix3, 0>) &&
           e.function<SetAxisRotation<Matrix4>>("setRotationXMatrix", setAxisRotationMatrix<Matrix4, 0>) &&
           e.function<SetAxisRotation<Matrix3>>("setRotationYMatrix", setAxisRotationMatrix<Matrix3, 1>) &&
           e.function<SetAxisRotation<Matrix4>>("setRotationYMatrix", setAxisRotationMatrix<Matrix4, 1>) &&
           e.function<SetAxisRotation<Matrix3>>("setRotationZMatrix", setAxisRotationMatrix<Matrix3, 2>) &&
           e.function<SetAxisRotation<Matrix4>>("setRotationZMatrix", setAxisRotationMatrix<Matrix4, 2>) &&
           e.function<TransformVec3>("transformVec3AsDirection", transformVec3AsDirection) &&
           e.function<TransformVec3>("transformVec3AsPoint", transformVec3AsPoint) &&
           e.function<TransformVec3InPlace<Matrix4>>("transformVec3AsPoint_InPlace",
                                                     transformVec3AsPoint_InPlace) &&
           e.function<TransformVec3InPlace<Matrix3>>("transformVec3AsDirection_InPlace",
                                                     transformVec3AsDirection_InPlace<Matrix3>) &&
           e.function<TransformVec3InPlace<Matrix4>>("transformVec3AsDirection_InPlace",
                                                     transformVec3AsDirection_InPlace<Matrix4>) &&
           e.function<NormalizeMatrix3x3Part<Matrix3>>("normalizeMatrix_3x3_Part",
                                                       normalizeMatrix_3x3_Part<Matrix3>) &&
           e.function<NormalizeMatrix3x3Part<Matrix4>>("normalizeMatrix_3x3_Part",
                                                       normalizeMatrix_3x3_Part<Matrix4>) &&
           e.function<SetComposedMatrix>("setComposedMatrix", setComposedMatrix);
}

}  // namespace
}  // namespace kalvor::matrix

KV_MODULE(matrix, kalvor::matrix)
