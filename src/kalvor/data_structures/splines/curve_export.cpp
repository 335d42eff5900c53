// kalvor.data_structures.splines.curve_export: every host call may run Python code that changes
// the splines' lists, re-initialises a spline or edits the list of splines. So the list of splines
// is read afresh at each step, each item and each list handed on is held while the host runs, and
// what reaches the host is a memory view, which never shows more than its list holds now.
#include "kalvor/data_structures/splines/curve_export.hpp"

#include "kalvor/data_structures/splines/cubic_spline.hpp"
#include "kalvor/data_structures/splines/linear_spline.hpp"
#include "kit/kit.hpp"

#include <array>
#include <utility>

namespace kalvor::curve_export {
namespace {

using core_lists::FloatList;
using core_lists::ListClass;
using core_lists::ListObject;
using core_lists::Vector3DList;
using cubic_spline::CubicSplineObject;
using linear_spline::LinearSplineObject;
using spline_core::SplineObject;

ListClass<float> floatLists;
ListClass<Vector3> vectorLists;
PyTypeObject* splineType = nullptr;
PyTypeObject* linearSplineType = nullptr;
PyTypeObject* cubicSplineType = nullptr;

struct Names {
    kv::Constant type{kv::intern<"type">};
    kv::Constant data{kv::intern<"data">};
    kv::Constant splines{kv::intern<"splines">};
    kv::Constant clear{kv::intern<"clear">};
    kv::Constant newSpline{kv::intern<"new">};
    kv::Constant useCyclicU{kv::intern<"use_cyclic_u">};
    kv::Constant bezierPoints{kv::intern<"bezier_points">};
    kv::Constant points{kv::intern<"points">};
    kv::Constant add{kv::intern<"add">};
    kv::Constant foreachSet{kv::intern<"foreach_set">};
    kv::Constant co{kv::intern<"co">};
    kv::Constant handleLeft{kv::intern<"handle_left">};
    kv::Constant handleRight{kv::intern<"handle_right">};
    kv::Constant curve{kv::intern<"CURVE">};
    kv::Constant bezier{kv::intern<"BEZIER">};
    kv::Constant poly{kv::intern<"POLY">};

    bool make() {
        return kv::makeConstants({&type, &data, &splines, &clear, &newSpline, &useCyclicU, &bezierPoints,
                                  &points, &add, &foreachSet, &co, &handleLeft, &handleRight, &curve,
                                  &bezier, &poly});
    }
} names;

kv::Ref attribute(PyObject* owner, const kv::Constant& name) {
    return kv::Ref::steal(PyObject_GetAttr(owner, name.get()));
}

// bSplines.new(kind), with use_cyclic_u set from the spline as it is once the host has answered.
kv::Ref newHostSpline(PyObject* bSplines, const kv::Constant& kind, SplineObject* spline) {
    kv::Ref bSpline = kv::Ref::steal(PyObject_CallMethodOneArg(bSplines, names.newSpline.get(), kind.get()));
    if (!bSpline) return bSpline;
    PyObject* cyclic = spline->cyclic ? Py_True : Py_False;
    if (PyObject_SetAttr(bSpline.get(), names.useCyclicU.get(), cyclic) < 0) return kv::Ref();
    return bSpline;
}

// points.add(count); a spline without points asks for -1, and the host answers as it will.
bool addPoints(PyObject* hostPoints, Py_ssize_t count) {
    kv::Ref amount = kv::Ref::steal(PyLong_FromSsize_t(count));
    return amount && kv::Ref::steal(PyObject_CallMethodOneArg(hostPoints, names.add.get(), amount.get()));
}

// points.foreach_set(attribute, list.getMemoryView()), the view asked through the list's table so
// that a subclass's override answers.
template <class E>
bool setFromList(PyObject* hostPoints, const kv::Constant& name, PyObject* list) {
    auto* typed = reinterpret_cast<ListObject<E>*>(list);
    kv::Ref view = kv::Ref::steal(typed->table()->getMemoryView(typed, false));
    if (!view) return false;
    std::array<PyObject*, 3> call{hostPoints, name.get(), view.get()};
    return static_cast<bool>(kv::Ref::steal(PyObject_VectorcallMethod(
        names.foreachSet.get(), call.data(), call.size() | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr)));
}

Py_ssize_t lengthOf(PyObject* list) { return reinterpret_cast<Vector3DList*>(list)->length; }

PyObject* appendCubicSpline(PyObject* bSplines, CubicSplineObject* spline) {
    // The lists as they are now, held: re-initialising the spline would let go of them.
    const std::array<kv::Ref, 3> lists{kv::Ref::borrow(spline->points->object()),
                                       kv::Ref::borrow(spline->leftHandles->object()),
                                       kv::Ref::borrow(spline->rightHandles->object())};
    const Py_ssize_t n = PyObject_Length(lists[0].get());
    if (n < 0) return nullptr;
    // Handle lists resized from Python would give the host buffers that do not fit its points.
    if (lengthOf(lists[1].get()) != lengthOf(lists[0].get()) ||
        lengthOf(lists[2].get()) != lengthOf(lists[0].get()))
        return kv::raise(PyExc_ValueError, "list lengths have to be equal");
    kv::Ref bSpline = newHostSpline(bSplines, names.bezier, &spline->base);
    if (!bSpline) return nullptr;
    kv::Ref hostPoints = attribute(bSpline.get(), names.bezierPoints);
    if (!hostPoints || !addPoints(hostPoints.get(), n - 1)) return nullptr;
    const std::array<const kv::Constant*, 3> attributes{&names.co, &names.handleLeft, &names.handleRight};
    for (std::size_t i = 0; i < lists.size(); ++i) {
        hostPoints = attribute(bSpline.get(), names.bezierPoints);  // the host's collection as it is now
        if (!hostPoints || !setFromList<Vector3>(hostPoints.get(), *attributes[i], lists[i].get()))
            return nullptr;
    }
    return kv::newNone();
}

// x, y, z and the weight 1.0 per point: what a poly point's "co" takes.
void repack(const Vector3* points, Py_ssize_t n, float* out) {
    for (Py_ssize_t i = 0; i < n; ++i) {
        out[4 * i] = points[i].x;
        out[4 * i + 1] = points[i].y;
        out[4 * i + 2] = points[i].z;
        out[4 * i + 3] = 1.0f;
    }
}

PyObject* appendLinearSpline(PyObject* bSplines, LinearSplineObject* spline) {
    const kv::Ref points = kv::Ref::borrow(spline->points->object());
    auto* source = reinterpret_cast<Vector3DList*>(points.get());
    const Py_ssize_t n = source->length;
    Py_ssize_t floats;
    if (__builtin_mul_overflow(n, Py_ssize_t{4}, &floats)) return PyErr_NoMemory();
    kv::Ref bPoints = kv::Ref::steal(reinterpret_cast<PyObject*>(floatLists.create(floats)));
    if (!bPoints) return nullptr;
    // Making the list can run Python code (a collection's finalizers).
    if (source->length != n)
        return kv::raise(PyExc_RuntimeError, "the spline's points changed while they were copied");
    repack(source->data, n, reinterpret_cast<FloatList*>(bPoints.get())->data);
    kv::Ref bSpline = newHostSpline(bSplines, names.poly, &spline->base);
    if (!bSpline) return nullptr;
    kv::Ref hostPoints = attribute(bSpline.get(), names.points);
    if (!hostPoints || !addPoints(hostPoints.get(), n - 1) ||
        !setFromList<float>(hostPoints.get(), names.co, bPoints.get()))
        return nullptr;
    return kv::newNone();
}

// 1 when the object is a curve object, 0 when not, -1 on an error.
int isCurveObject(PyObject* object) {
    kv::Ref type = attribute(object, names.type);
    if (!type) return -1;
    int other = PyObject_RichCompareBool(type.get(), names.curve.get(), Py_NE);
    return other < 0 ? -1 : !other;
}

constexpr kv::Signature<2> setSplinesSignature{"setSplinesOnBlenderObject", {"object", "splines"}, 2};

PyObject* pySetSplinesOnBlenderObject(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    if (!setSplinesSignature.bind(args, nargs, kwnames, given)) return nullptr;
    auto [object, splines] = given;
    if (!PyList_CheckExact(splines)) return kv::raiseArgumentType("splines", &PyList_Type, splines);
    if (object == Py_None) return kv::newNone();
    int curve = isCurveObject(object);
    if (curve <= 0) return curve < 0 ? nullptr : kv::newNone();
    kv::Ref data = attribute(object, names.data);
    kv::Ref bSplines = data ? attribute(data.get(), names.splines) : kv::Ref();
    if (!bSplines || !kv::Ref::steal(PyObject_CallMethodNoArgs(bSplines.get(), names.clear.get())))
        return nullptr;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(splines); ++i) {
        kv::Ref item = kv::Ref::borrow(PyList_GET_ITEM(splines, i));
        if (item.get() == Py_None) continue;
        if (!PyObject_TypeCheck(item.get(), splineType))
            return kv::raiseCannotConvert(item.get(), splineType);
        PyObject* appended = Py_None;
        if (PyObject_TypeCheck(item.get(), cubicSplineType))
            appended = appendCubicSpline(bSplines.get(), reinterpret_cast<CubicSplineObject*>(item.get()));
        else if (PyObject_TypeCheck(item.get(), linearSplineType))
            appended = appendLinearSpline(bSplines.get(), reinterpret_cast<LinearSplineObject*>(item.get()));
        else
            continue;  // a spline of another kind has nothing to export
        if (appended == nullptr) return nullptr;
        Py_DECREF(appended);
    }
    return kv::newNone();
}

PyMethodDef methods[] = {
    {"setSplinesOnBlenderObject", kv::method<pySetSplinesOnBlenderObject>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<setSplinesSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (!names.make()) return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling splineCore(spline_core::kModule);
    kv::Sibling linearSpline(linear_spline::kModule);
    kv::Sibling cubicSpline(cubic_spline::kModule);
    return floatLists.bind(coreLists, "FloatList") && vectorLists.bind(coreLists, "Vector3DList") &&
           kv::bindClass<SplineObject>(splineCore, "Spline", splineType) &&
           kv::bindClass<LinearSplineObject>(linearSpline, "LinearSpline", linearSplineType) &&
           kv::bindClass<CubicSplineObject>(cubicSpline, "CubicSpline", cubicSplineType) &&
           PyModule_AddFunctions(module, methods) == 0;
}

}  // namespace
}  // namespace kalvor::curve_export

KV_MODULE(curve_export, kalvor::curve_export)
