// Trimmed copies: whole segments copied as blocks, the end segments split by de Casteljau's
// construction in the mixed precision native callers reproduce.
#pragma once
#include "kalvor/data_structures/splines/cubic_spline/state.hpp"
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"

#include <array>
#include <cmath>
#include <cstring>

namespace kalvor::cubic_spline {

// Keeps [0, t] of (P1, P2, P3, P4). Products with t, t², t³, s² and s³ stay single precision; the
// other weights are double (s taken again as t − 1.0 in double); each coordinate is summed in
// double and narrowed once.
inline void calcRightTrimmedSegment(float t, Vector3* p1, Vector3* p2, Vector3* p3, Vector3* p4,
                                    Vector3* out1, Vector3* out2, Vector3* out3, Vector3* out4) {
    float t2 = t * t, t3 = t * t2, s = t - 1.0f, s2 = s * s, s3 = std::pow(s, 3.0f);
    double sd = static_cast<double>(t) - 1.0;
    double w2 = static_cast<double>(t + t) * sd;
    double w3a = static_cast<double>(t2) * 3.0 * sd,
           w3b = static_cast<double>(t) * 3.0 * static_cast<double>(s2);
    auto level1 = [&](float a, float b) { return static_cast<float>(double{b * t} - double{a} * sd); };
    auto level2 = [&](float a, float b, float c) {
        return static_cast<float>(double{c * t2} - double{b} * w2 + double{a * s2});
    };
    auto level3 = [&](float a, float b, float c, float d) {
        return static_cast<float>(double{d * t3} - double{c} * w3a + double{b} * w3b - double{a * s3});
    };
    Vector3 a = *p1, b = *p2, c = *p3, d = *p4;
    *out1 = a;
    *out2 = {level1(a.x, b.x), level1(a.y, b.y), level1(a.z, b.z)};
    *out3 = {level2(a.x, b.x, c.x), level2(a.y, b.y, c.y), level2(a.z, b.z, c.z)};
    *out4 = {level3(a.x, b.x, c.x, d.x), level3(a.y, b.y, c.y, d.y), level3(a.z, b.z, c.z, d.z)};
}

// Keeps [t, 1]: the same construction at 1 − t on the reversed segment.
inline void calcLeftTrimmedSegment(float t, Vector3* p1, Vector3* p2, Vector3* p3, Vector3* p4, Vector3* out1,
                                   Vector3* out2, Vector3* out3, Vector3* out4) {
    calcRightTrimmedSegment(1.0f - t, p4, p3, p2, p1, out4, out3, out2, out1);
}

namespace trimming {

struct Lists {
    Vector3* points;
    Vector3* left;
    Vector3* right;
};

inline Lists of(Vector3DList* const* lists) { return {lists[0]->data, lists[1]->data, lists[2]->data}; }

// Segment i of `source` split at t into entries [at, at + 1] of `target`.
template <class Split>
void split(Split splitter, float t, const Lists& source, long i, long j, const Lists& target, long at) {
    splitter(t, source.points + i, source.right + i, source.left + j, source.points + j, target.points + at,
             target.right + at, target.left + at + 1, target.points + at + 1);
}

// Where the copy's entries come from; false when the pair would reach outside the lists (a native
// caller's reversed or out-of-range pair).
struct Plan {
    long s[2], e[2];
    float startT, endT;
    long m;

    bool make(long n, bool cyclic, float start, float end) {
        bound.findListSegment_LowLevel(n, cyclic, start, s, &startT);
        bound.findListSegment_LowLevel(n, cyclic, end, e, &endT);
        auto inside = [n](long i) { return i >= 0 && i < n; };
        if (!(inside(s[0]) && inside(s[1]) && inside(e[0]) && inside(e[1]))) return false;
        m = e[1] > 0 ? e[1] - s[0] + 1 : n - s[0] + 1;
        if (s[0] == e[0]) return m == 2;
        return m >= 3 && s[1] + (m - 2) <= n;
    }
};

inline void fill(const Plan& plan, const Lists& source, const Lists& target) {
    long m = plan.m, s0 = plan.s[0], s1 = plan.s[1];
    if (s0 == plan.e[0]) {
        if (static_cast<double>(plan.endT) < 0.0001) {
            Vector3 start = source.points[s0];
            target.points[0] = target.points[1] = target.left[0] = target.left[1] = start;
            target.right[0] = target.right[1] = start;
            return;
        }
        Vector3 tmp[4];
        calcRightTrimmedSegment(plan.endT, source.points + s0, source.right + s0, source.left + s1,
                                source.points + s1, tmp, tmp + 1, tmp + 2, tmp + 3);
        calcLeftTrimmedSegment(plan.startT / plan.endT, tmp, tmp + 1, tmp + 2, tmp + 3, target.points,
                               target.right, target.left + 1, target.points + 1);
    } else {
        auto block = static_cast<std::size_t>(m - 2) * sizeof(Vector3);
        std::memcpy(target.points + 1, source.points + s1, block);
        std::memcpy(target.left + 1, source.left + s1, block);
        std::memcpy(target.right + 1, source.right + s1, block);
        split(calcLeftTrimmedSegment, plan.startT, source, s0, s1, target, 0);
        split(calcRightTrimmedSegment, plan.endT, source, plan.e[0], plan.e[1], target, m - 2);
    }
    target.left[0] = target.points[0];
    target.right[m - 1] = target.points[m - 1];
}

}  // namespace trimming

// The body behind both table entries. Native callers are trusted with the range but not with the
// lists: a spline without segments is refused, and so is a pair whose block would leave them.
inline PyObject* trimmedCopyBody(CubicSplineObject* self, float start, float end) {
    if (!hasSegments(self)) return spline_core::raiseNotEvaluable();
    long n = self->points->length;
    trimming::Plan plan;
    if (!plan.make(n, self->base.cyclic, start, end))
        return kv::raise(PyExc_ValueError, "start and end have to be between 0 and 1, start first");
    std::array<kv::Ref, 3> created;
    Vector3DList* targets[3];
    for (std::size_t i = 0; i < 3; ++i) {
        created[i] = kv::Ref::steal(reinterpret_cast<PyObject*>(bound.vectorLists.create(plan.m)));
        if (!created[i]) return nullptr;
        targets[i] = HeldLists::list(created[i]);
    }
    // Making the lists can run Python code, which may have changed the spline's lists.
    if (!hasSegments(self) || self->points->length != n)
        return kv::raise(PyExc_RuntimeError, "lists changed size during trimming");
    Vector3DList* sources[] = {self->points, self->leftHandles, self->rightHandles};
    trimming::fill(plan, trimming::of(sources), trimming::of(targets));
    return PyObject_CallFunctionObjArgs(kv::asObject(&cubicSplineType), created[0].get(), created[1].get(),
                                        created[2].get(), nullptr);
}

inline constexpr kv::Signature<2> trimmedCopySignature{"getTrimmedCopy_LowLevel", {"start", "end"}, 2};

// The native body directly, after the refusals its precondition asks for.
inline PyObject* pyGetTrimmedCopy_LowLevel(PyObject* object, PyObject* const* args, Py_ssize_t nargs,
                                           PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    float start, end;
    if (!trimmedCopySignature.bind(args, nargs, kwnames, given) || !kv::toFloat(given[0], start) ||
        !kv::toFloat(given[1], end))
        return nullptr;
    CubicSplineObject* self = asCubic(object);
    if (!hasSegments(self)) return spline_core::raiseNotEvaluable();
    if (!(start >= 0.0f && start <= 1.0f && end >= 0.0f && end <= 1.0f))
        return kv::raise(PyExc_ValueError, "start and end have to be between 0 and 1");
    if (start > end) return kv::raise(PyExc_ValueError, "start has to be smaller or equal to end");
    return trimmedCopyBody(self, start, end);
}

// A CubicSpline, or None from a Python override.
inline PyObject* getTrimmedCopyCubic_LowLevel(CubicSplineObject* self, float start, float end) {
    if (auto result = kv::runOverrideWith(self->object(), names.getTrimmedCopy_LowLevel.get(),
                                          kv::method<pyGetTrimmedCopy_LowLevel>(), start, end))
        return kv::checkedOverrideResult(*result, &cubicSplineType, true);
    return trimmedCopyBody(self, start, end);
}

// The Spline entry forwards to CubicSpline's own.
inline PyObject* getTrimmedCopy_LowLevel(SplineObject* self, float start, float end) {
    return asCubic(self)->table()->getTrimmedCopyCubic_LowLevel(asCubic(self), start, end);
}

}  // namespace kalvor::cubic_spline
