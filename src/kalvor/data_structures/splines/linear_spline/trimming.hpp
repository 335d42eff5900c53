// Trimmed copies: a new open LinearSpline over the part between two parameters.
#pragma once
#include "kalvor/data_structures/splines/linear_spline/state.hpp"
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"

#include <cstring>

namespace kalvor::linear_spline {

// The part from `start` to `end`: two interpolated end points around one block of source points,
// as a new open LinearSpline owning its list. A native caller may break the contract (too few
// points, a reversed pair), so the block is confirmed inside the points before it is copied.
inline LinearSplineObject* getTrimmedCopyLinear_LowLevel(LinearSplineObject* self, float start, float end) {
    long n = self->points->length;
    if (n < 2) return (spline_core::raiseNotEvaluable(), nullptr);
    long s[2], e[2];
    float sf, ef;
    bound.findListSegment_LowLevel(n, self->base.cyclic, start, s, &sf);
    bound.findListSegment_LowLevel(n, self->base.cyclic, end, e, &ef);
    auto inside = [n](long i) { return i >= 0 && i < n; };
    bool valid = inside(s[0]) && inside(s[1]) && inside(e[0]) && inside(e[1]);
    long m = valid ? (e[1] > 0 ? e[1] - s[0] + 1 : n - s[0] + 1) : 0;
    if (m < 2 || s[1] + (m - 2) > n)
        return (kv::raise(PyExc_ValueError, "start and end have to be between 0 and 1, start first"),
                nullptr);
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(bound.vectorLists.create(m)));
    if (!created) return nullptr;
    // Making the list can run Python code, which may have changed the points.
    if (self->points->length != n)
        return (kv::raise(PyExc_RuntimeError, "points changed size during trimming"), nullptr);
    Vector3* data = self->points->data;
    Vector3* out = reinterpret_cast<Vector3DList*>(created.get())->data;
    bound.mixVec3(out, data + s[0], data + s[1], sf);
    bound.mixVec3(out + m - 1, data + e[0], data + e[1], ef);
    if (m > 2) std::memcpy(out + 1, data + s[1], static_cast<std::size_t>(m - 2) * sizeof(Vector3));
    return reinterpret_cast<LinearSplineObject*>(
        PyObject_CallOneArg(kv::asObject(&linearSplineType), created.get()));
}

inline PyObject* getTrimmedCopy_LowLevel(SplineObject* self, float start, float end) {
    return reinterpret_cast<PyObject*>(getTrimmedCopyLinear_LowLevel(asLinear(self), start, end));
}

}  // namespace kalvor::linear_spline
