// kalvor.math.orientation_forms: matrices to Euler rotations (order 0) and quaternions.
// The trigonometry runs in double on the widened single values; every stored result is rounded to
// single precision, so the tests below compare the rounded values, as callers see them.
#include "kalvor/math/orientation_forms.hpp"

#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/math/matrix.hpp"
#include "kit/kit.hpp"

#include <cmath>
#include <type_traits>

namespace kalvor::orientation_forms {
namespace {

using core_lists::ListClass;
using core_lists::ListObject;

ListClass<Matrix4> matrixLists;
ListClass<Euler3> eulerLists;
ListClass<Quaternion> quaternionLists;
matrix::NormalizeMatrix3x3Part<Matrix3>* normalizeMatrix3 = nullptr;
matrix::NormalizeMatrix3x3Part<Matrix4>* normalizeMatrix4 = nullptr;

template <class M>
void normalize(M* target, M* m) {
    if constexpr (std::is_same_v<M, Matrix4>)
        normalizeMatrix4(target, m);
    else
        normalizeMatrix3(target, m);
}

constexpr float single(double value) { return kv::narrowToFloat(value); }

// The two solutions of Rz·Ry·Rx: a31 = -sin y, a32 = sin x·cos y, a33 = cos x·cos y,
// a21 = cos y·sin z, a11 = cos y·cos z. Near cos y = 0 only x + z is fixed: z is taken as 0.
template <class M>
void normalizedMatrixToEuler2(Euler3* e1, Euler3* e2, const M* m) {
    double a11 = m->a11, a21 = m->a21, a22 = m->a22, a23 = m->a23;
    double a31 = m->a31, a32 = m->a32, a33 = m->a33;
    double cy = single(std::hypot(a11, a21));
    if (cy > 1e-6) {
        *e1 = {single(std::atan2(a32, a33)), single(std::atan2(-a31, cy)), single(std::atan2(a21, a11)), 0};
        *e2 = {single(std::atan2(-a32, -a33)), single(std::atan2(-a31, -cy)),
               single(std::atan2(-a21, -a11)), 0};
    } else {
        *e1 = {single(std::atan2(-a23, a22)), single(std::atan2(-a31, cy)), 0.0f, 0};
        *e2 = *e1;
    }
}

float absoluteSum(const Euler3& e) { return std::fabs(e.x) + std::fabs(e.y) + std::fabs(e.z); }

// The smaller angles win; a tie or a NaN sum keeps the second solution.
template <class M>
void normalizedMatrixToEuler(Euler3* e, const M* m) {
    Euler3 e1, e2;
    normalizedMatrixToEuler2(&e1, &e2, m);
    *e = absoluteSum(e1) < absoluteSum(e2) ? e1 : e2;
    e->order = 0;
}

template <class M>
void matrixToEuler(Euler3* target, M* m) {
    M normalized;
    normalize(&normalized, m);
    normalizedMatrixToEuler(target, &normalized);
}

// From the trace where it is safely positive, else from the largest diagonal element (strict
// tests, so ties fall to the later branch). Neither normalised nor made canonical in sign.
void normalizedMatrixToQuaternion(Quaternion* q, const Matrix4* m) {
    float trace = single(((1.0 + m->a11) + m->a22 + m->a33) * 0.25);
    if (double{trace} > 1e-4) {
        float s = std::sqrt(trace);
        float k = single(1.0 / (4.0 * s));
        *q = {s, (m->a32 - m->a23) * k, (m->a13 - m->a31) * k, (m->a21 - m->a12) * k};
        return;
    }
    auto twiceRoot = [](double d) { return single(2.0 * std::sqrt(d)); };
    if (m->a11 > m->a22 && m->a11 > m->a33) {
        float s = twiceRoot((1.0 + m->a11) - m->a22 - m->a33), k = 1.0f / s;
        *q = {(m->a32 - m->a23) * k, 0.25f * s, (m->a21 + m->a12) * k, (m->a31 + m->a13) * k};
    } else if (m->a22 > m->a33) {
        float s = twiceRoot((1.0 + m->a22) - m->a11 - m->a33), k = 1.0f / s;
        *q = {(m->a13 - m->a31) * k, (m->a21 + m->a12) * k, 0.25f * s, (m->a32 + m->a23) * k};
    } else {
        float s = twiceRoot((1.0 + m->a33) - m->a11 - m->a22), k = 1.0f / s;
        *q = {(m->a21 - m->a12) * k, (m->a31 + m->a13) * k, (m->a32 + m->a23) * k, 0.25f * s};
    }
}

void matrixToQuaternion(Quaternion* q, Matrix4* m) {
    Matrix4 normalized;
    normalize(&normalized, m);
    normalizedMatrixToQuaternion(q, &normalized);
}

void normalizedMatrix4ToEuler(Euler3* e, Matrix4* m) { normalizedMatrixToEuler(e, m); }
void normalizedMatrix4ToQuaternion(Quaternion* q, Matrix4* m) { normalizedMatrixToQuaternion(q, m); }

// One new list of the matrices' length, element i converted from matrix i.
template <class E>
PyObject* convertMatrices(const kv::Signature<2>& signature, const ListClass<E>& results,
                          void (*convert)(E*, Matrix4*), void (*convertNormalized)(E*, Matrix4*),
                          PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    if (!signature.bind(args, nargs, kwnames, given)) return nullptr;
    if (!matrixLists.check(given[0])) return kv::raiseArgumentType("matrices", matrixLists.type, given[0]);
    bool isNormalized = false;
    if (given[1] != nullptr && !kv::toTruth(given[1], isNormalized)) return nullptr;
    auto* matrices = reinterpret_cast<ListObject<Matrix4>*>(given[0]);
    Py_ssize_t length = matrices->length;
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(results.create(length)));
    if (!created) return nullptr;
    // Making the list can run a collection, and a finaliser can resize the matrices.
    if (matrices->length != length)
        return kv::raise(PyExc_RuntimeError, "Matrix4x4List changed size during the conversion");
    auto* out = reinterpret_cast<ListObject<E>*>(created.get());
    auto* step = isNormalized ? convertNormalized : convert;
    for (Py_ssize_t i = 0; i < length; ++i) step(out->data + i, matrices->data + i);
    return created.release();
}

constexpr kv::Signature<2> toEulerListSignature{"matrix4x4ListToEulerList",
                                                {"matrices", "isNormalized"}, {"False"}};
constexpr kv::Signature<2> toQuaternionListSignature{"matrix4x4ListToQuaternionList",
                                                     {"matrices", "isNormalized"}, {"False"}};

PyObject* pyMatrix4x4ListToEulerList(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return convertMatrices(toEulerListSignature, eulerLists, matrixToEuler<Matrix4>,
                           normalizedMatrix4ToEuler, args, nargs, kwnames);
}

PyObject* pyMatrix4x4ListToQuaternionList(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                          PyObject* kwnames) {
    return convertMatrices(toQuaternionListSignature, quaternionLists, matrixToQuaternion,
                           normalizedMatrix4ToQuaternion, args, nargs, kwnames);
}

PyMethodDef methods[] = {
    {"matrix4x4ListToEulerList", kv::method<pyMatrix4x4ListToEulerList>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<toEulerListSignature>},
    {"matrix4x4ListToQuaternionList", kv::method<pyMatrix4x4ListToQuaternionList>(),
     METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<toQuaternionListSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    kv::Exports exports(module);
    if (!exports.function<MatrixToEuler<Matrix3>>("matrixToEuler", matrixToEuler<Matrix3>) ||
        !exports.function<MatrixToEuler<Matrix4>>("matrixToEuler", matrixToEuler<Matrix4>))
        return false;
    if (PyModule_AddFunctions(module, methods) < 0) return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling matrixModule(matrix::kModule);
    return matrixLists.bind(coreLists, "Matrix4x4List") && eulerLists.bind(coreLists, "EulerList") &&
           quaternionLists.bind(coreLists, "QuaternionList") &&
           matrixModule.function("normalizeMatrix_3x3_Part", normalizeMatrix3) &&
           matrixModule.function("normalizeMatrix_3x3_Part", normalizeMatrix4);
}

}  // namespace
}  // namespace kalvor::orientation_forms

KV_MODULE(orientation_forms, kalvor::orientation_forms)
