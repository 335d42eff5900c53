// Native faces of the curves: evaluate without the call's clamping, the clamped flag, and the
// library's extra slots (bounceOut, updateCache), called through the tables as consumers do.
#include "kalvor/algorithms/interpolations/implementations.hpp"
#include "kvtest.hpp"

namespace kvtest {
namespace {

using namespace kalvor::implementations;

// Lets Python call curve slots directly, bypassing the curve objects' ordinary call. The bind
// fills the shared type pointers first; every function then checks its argument against one of
// them before casting, and goes through the table stored in the instance. The slots that exist
// only on bounce or cached curves are reached by casting that table to the larger table type,
// which is valid only after the matching type check.
kalvor::interpolation_core::CurveClass curves;
PyTypeObject* bounceType = nullptr;
const BounceTable* bounceCoreTable = nullptr;
PyTypeObject* cachedType = nullptr;
const CachedInterpolationTable* cachedTable = nullptr;

bool bind() {
    kv::Sibling core(kalvor::interpolation_core::kModule);
    kv::Sibling library(kalvor::implementations::kModule);
    return curves.bind(core) &&
           kv::bindType<BounceObject>(library, "BounceInterpolationCore", bounceType, bounceCoreTable) &&
           kv::bindType<CachedInterpolationObject>(library, "CachedInterpolation", cachedType, cachedTable);
}

PyObject* evaluate(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return kv::raise(PyExc_TypeError, "usage: curveEvaluate(curve, x)");
    auto* curve = expect<InterpolationCoreObject>(args[0], curves.type);
    double x;
    // The number is converted only when the curve was accepted, so the error from a wrong curve
    // type isn't replaced by a second one.
    if (curve == nullptr || !kv::toDouble(args[1], x)) return nullptr;
    return PyFloat_FromDouble(curve->evaluate(x));
}

PyObject* clamped(PyObject*, PyObject* value) {
    auto* curve = expect<InterpolationCoreObject>(value, curves.type);
    // The flag goes out as an integer, so a test sees the stored value and not just its truth.
    return curve == nullptr ? nullptr : PyLong_FromLong(curve->clamped);
}

// The bounce shape through the curve's own table.
PyObject* bounceOut(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return kv::raise(PyExc_TypeError, "usage: bounceOut(curve, x)");
    auto* curve = expect<BounceObject>(args[0], bounceType);
    double x;
    if (curve == nullptr || !kv::toDouble(args[1], x)) return nullptr;
    // core.table is declared with the base table type, which lacks bounceOut. The cast relies on
    // expect having accepted the object as a bounceType instance.
    return PyFloat_FromDouble(static_cast<const BounceTable*>(curve->core.table)->bounceOut(curve, x));
}

// Copies the values into a new Python list. If the list can't be allocated, the loop is skipped
// and release() returns null with the error set.
PyObject* doubles(const DoubleList* list) {
    kv::Ref values = kv::Ref::steal(PyList_New(list->length));
    for (Py_ssize_t i = 0; values && i < list->length; ++i) {
        PyObject* value = PyFloat_FromDouble(list->data[i]);
        if (value == nullptr) return nullptr;
        // The macro takes over the reference to value, so it isn't released here. An early return
        // above drops a partly filled list, whose empty slots Python tolerates.
        PyList_SET_ITEM(values.get(), i, value);
    }
    return values.release();
}

// (widths, heights) as plain lists: the tables themselves stay unreachable.
PyObject* bounceTables(PyObject*, PyObject* value) {
    auto* curve = expect<BounceObject>(value, bounceType);
    if (curve == nullptr) return nullptr;
    kv::Ref widths = kv::Ref::steal(doubles(curve->widths));
    kv::Ref heights = kv::Ref::steal(doubles(curve->heights));
    if (!widths || !heights) return nullptr;
    // PyTuple_Pack adds its own references, and the two Refs release theirs on return.
    return PyTuple_Pack(2, widths.get(), heights.get());
}

PyObject* updateCache(PyObject*, PyObject* value) {
    auto* curve = expect<CachedInterpolationObject>(value, cachedType);
    if (curve == nullptr) return nullptr;
    // The slot returns a Python object or null, and either is passed on unchanged.
    return static_cast<const CachedInterpolationTable*>(curve->core.table)->updateCache(curve);
}

const PyMethodDef methods[] = {
    {"curveEvaluate", kv::method<evaluate>(), METH_FASTCALL, nullptr},
    {"curveClamped", kv::method<clamped>(), METH_O, nullptr},
    {"bounceOut", kv::method<bounceOut>(), METH_FASTCALL, nullptr},
    {"bounceTables", kv::method<bounceTables>(), METH_O, nullptr},
    {"updateCache", kv::method<updateCache>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"interpolation", methods, bind});

}  // namespace
}  // namespace kvtest
