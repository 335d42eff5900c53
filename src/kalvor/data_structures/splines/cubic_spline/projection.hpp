// The nearest point by exact search, on interpreter objects: per segment the degree-5 polynomial
// whose roots are the stationary points of the squared distance, its roots from the module's
// Polynomial, their clamped real parts as candidates, and the candidate nearest through evaluate.
// Every step may run Python code, so the lists are reached only by indexing them from Python.
#pragma once
#include "kalvor/data_structures/splines/cubic_spline/state.hpp"

#include <cstdint>

namespace kalvor::cubic_spline {
namespace projection {

// Each gives null once anything has failed, without running more Python code, so a chain of them
// fails once, at its end, whatever order its operands are evaluated in.
inline bool usable(const kv::Ref& a, const kv::Ref& b) { return a && b && !PyErr_Occurred(); }
inline kv::Ref sub(const kv::Ref& a, const kv::Ref& b) {
    return usable(a, b) ? kv::Ref::steal(PyNumber_Subtract(a.get(), b.get())) : kv::Ref();
}
inline kv::Ref add(const kv::Ref& a, const kv::Ref& b) {
    return usable(a, b) ? kv::Ref::steal(PyNumber_Add(a.get(), b.get())) : kv::Ref();
}
inline kv::Ref times(const kv::Ref& a, const kv::Ref& b) {
    return usable(a, b) ? kv::Ref::steal(PyNumber_Multiply(a.get(), b.get())) : kv::Ref();
}
inline kv::Ref dot(const kv::Ref& a, const kv::Ref& b) {
    return usable(a, b) ? kv::Ref::steal(PyObject_CallMethodOneArg(a.get(), names.dot.get(), b.get()))
                        : kv::Ref();
}

struct Numbers {
    kv::Ref three = kv::Ref::steal(PyLong_FromLong(3)), six = kv::Ref::steal(PyLong_FromLong(6));
    kv::Ref two = kv::Ref::steal(PyFloat_FromDouble(2.0)),
            threeWide = kv::Ref::steal(PyFloat_FromDouble(3.0));
    kv::Ref four = kv::Ref::steal(PyFloat_FromDouble(4.0)), five = kv::Ref::steal(PyFloat_FromDouble(5.0));
};

// The coefficients of B(t)·B'(t) in ascending powers, B the segment relative to the point in the
// power basis a·t³ + b·t² + c·t + p0.
inline kv::Ref coefficients(const Numbers& k, const kv::Ref& p0, const kv::Ref& p1, const kv::Ref& p2,
                            const kv::Ref& p3) {
    kv::Ref a = sub(add(sub(p3, times(k.three, p2)), times(k.three, p1)), p0);
    kv::Ref b = add(sub(times(k.three, p2), times(k.six, p1)), times(k.three, p0));
    kv::Ref c = times(k.three, sub(p1, p0));
    kv::Ref values[] = {
        dot(c, p0),
        add(dot(c, c), times(dot(b, p0), k.two)),
        add(times(dot(b, c), k.threeWide), times(dot(a, p0), k.threeWide)),
        add(times(dot(a, c), k.four), times(dot(b, b), k.two)),
        times(dot(a, b), k.five),
        times(dot(a, a), k.threeWide),
    };
    kv::Ref list = kv::Ref::steal(PyList_New(6));
    if (!list) return kv::Ref();
    for (Py_ssize_t i = 0; i < 6; ++i) {
        if (!values[i]) return kv::Ref();
        PyList_SET_ITEM(list.get(), i, values[i].release());
    }
    return list;
}

// All complex roots of the coefficients' polynomial, used unchanged on [0, 1].
inline kv::Ref roots(PyObject* polynomialClass, const kv::Ref& coeffs) {
    kv::Ref window = kv::Ref::steal(Py_BuildValue("[dd]", 0.0, 1.0));
    kv::Ref domain = kv::Ref::steal(Py_BuildValue("[dd]", 0.0, 1.0));
    if (!window || !domain) return kv::Ref();
    kv::Ref polynomial = kv::Ref::steal(
        PyObject_CallFunctionObjArgs(polynomialClass, coeffs.get(), domain.get(), window.get(), nullptr));
    if (!polynomial) return kv::Ref();
    return kv::Ref::steal(PyObject_CallMethodNoArgs(polynomial.get(), names.roots.get()));
}

// Each root's real part clamped into [0, 1] (a NaN stays), as the spline parameter of segment i.
inline bool addCandidates(PyObject* candidates, const kv::Ref& found, int i, int segmentAmount) {
    kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(found.get()));
    if (!iterator) return false;
    while (kv::Ref root = kv::Ref::steal(PyIter_Next(iterator.get()))) {
        kv::Ref real = kv::Ref::steal(PyObject_GetAttr(root.get(), names.real.get()));
        double r = real ? PyFloat_AsDouble(real.get()) : -1.0;
        if (!real || (r == -1.0 && PyErr_Occurred())) return false;
        if (0.0 > r) r = 0.0;
        if (1.0 < r) r = 1.0;
        kv::Ref parameter = kv::Ref::steal(PyFloat_FromDouble((i + r) / segmentAmount));
        if (!parameter || PySet_Add(candidates, parameter.get()) < 0) return false;
    }
    return !PyErr_Occurred();
}

// The candidate whose spline point is strictly nearest, in the set's order; the integer 0 without
// candidates.
inline PyObject* nearest(SplineObject* self, PyObject* candidates, const kv::Ref& point) {
    kv::Ref best = kv::Ref::steal(PyLong_FromLong(0)), bestDistance;
    kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(candidates));
    if (!best || !iterator) return nullptr;
    while (kv::Ref candidate = kv::Ref::steal(PyIter_Next(iterator.get()))) {
        float parameter = kv::narrowToFloat(PyFloat_AS_DOUBLE(candidate.get()));
        kv::Ref position = kv::Ref::steal(self->table->evaluate(self, parameter, false));
        kv::Ref offset = sub(point, position);
        kv::Ref distance = offset ? kv::Ref::steal(PyObject_GetAttr(offset.get(), names.lengthSquared.get()))
                                  : kv::Ref();
        if (!distance) return nullptr;
        int smaller = bestDistance ? PyObject_RichCompareBool(distance.get(), bestDistance.get(), Py_LT) : 1;
        if (smaller < 0) return nullptr;
        if (smaller) {
            best = std::move(candidate);
            bestDistance = std::move(distance);
        }
    }
    return PyErr_Occurred() ? nullptr : best.release();
}

}  // namespace projection

// Segment i runs from points[i] over rightHandles[i] and leftHandles[i + 1] to points[i + 1]; the
// closing one of a cyclic spline ends at points[0].
inline PyObject* project_LowLevel(SplineObject* spline, Vector3* target) {
    using namespace projection;
    CubicSplineObject* self = asCubic(spline);
    HeldLists held(self);
    kv::Ref point = kv::Ref::steal(bound.toPyVector3(target));
    kv::Ref candidates = kv::Ref::steal(PySet_New(nullptr));
    if (!point || !candidates) return nullptr;
    auto n = static_cast<std::uint32_t>(HeldLists::list(held.points)->length);
    auto segmentAmount = static_cast<int>(n + static_cast<std::uint32_t>(spline->cyclic != 0) - 1u);
    Numbers k;
    if (!k.three || !k.six || !k.two || !k.threeWide || !k.four || !k.five) return nullptr;
    kv::Ref polynomialClass;
    for (int i = 0; i < segmentAmount; ++i) {
        if (!polynomialClass) {
            polynomialClass = kv::Ref::steal(PyObject_GetAttr(bound.module, names.polynomial.get()));
            if (!polynomialClass) return nullptr;
        }
        long left = i, right = static_cast<std::uint32_t>(i + 1) == n ? 0 : i + 1;
        auto relative = [&](const kv::Ref& list, long index) {
            if (PyErr_Occurred()) return kv::Ref();
            kv::Ref key = kv::Ref::steal(PyLong_FromLong(index));
            return sub(key ? kv::Ref::steal(PyObject_GetItem(list.get(), key.get())) : kv::Ref(), point);
        };
        kv::Ref p0 = relative(held.points, left);
        kv::Ref p1 = relative(held.rightHandles, left);
        kv::Ref p2 = relative(held.leftHandles, right);
        kv::Ref p3 = relative(held.points, right);
        kv::Ref coeffs = coefficients(k, p0, p1, p2, p3);
        kv::Ref found = coeffs ? roots(polynomialClass.get(), coeffs) : kv::Ref();
        if (!found || !addCandidates(candidates.get(), found, i, segmentAmount)) return nullptr;
    }
    return nearest(spline, candidates.get(), point);
}

}  // namespace kalvor::cubic_spline
