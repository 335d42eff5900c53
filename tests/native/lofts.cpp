// Native faces of the lofts: the method-table slots, called as a sibling would call them, each
// writing into a new list of the size the loft's attributes ask for at the call.
#include "kalvor/algorithms/mesh_generation/loft.hpp"
#include "kvtest.hpp"

#include <algorithm>

namespace kvtest {
namespace {

using namespace kalvor;
using core_lists::Vector3DList;
using loft::LinearLoftObject;
using loft::LinearLoftTable;
using loft::SmoothLoftObject;
using loft::SmoothLoftTable;
using cubic_spline::CubicSplineObject;
using spline_core::SplineObject;

// Type objects and method tables that bind fills. The calls below check their arguments against
// the types and reach the lofts' functions through the table slots.
PyTypeObject* linearLoftType = nullptr;
const LinearLoftTable* linearLoftTable = nullptr;
PyTypeObject* splineType = nullptr;
const spline_core::SplineTable* splineTable = nullptr;
PyTypeObject* smoothLoftType = nullptr;
const SmoothLoftTable* smoothLoftTable = nullptr;
PyTypeObject* cubicType = nullptr;
const cubic_spline::CubicSplineTable* cubicTable = nullptr;
// Creates every target list in this section, and its type checks the source lists.
core_lists::ListClass<Vector3> vectorLists;

// The && chain stops at the first name that fails to bind and returns false, leaving the later
// pointers null. The Sibling handles are destroyed on return, while the bound types and tables
// stay in use.
bool bind() {
    kv::Sibling loftModule(loft::kModule);
    kv::Sibling splineCore(spline_core::kModule);
    kv::Sibling cubicSpline(cubic_spline::kModule);
    kv::Sibling coreLists(core_lists::kModule);
    return vectorLists.bind(coreLists, "Vector3DList") &&
           kv::bindType<SplineObject>(splineCore, "Spline", splineType, splineTable) &&
           kv::bindType<CubicSplineObject>(cubicSpline, "CubicSpline", cubicType, cubicTable) &&
           kv::bindType<LinearLoftObject>(loftModule, "LinearLoft", linearLoftType, linearLoftTable) &&
           kv::bindType<SmoothLoftObject>(loftModule, "SmoothLoft", smoothLoftType, smoothLoftTable);
}

// A new list of `lines` lines of the loft's splineSamples points, or null.
kv::Ref lines(LinearLoftObject* self, long count) {
    // A negative splineSamples counts as zero, so the list length cannot turn negative. With count
    // 3 and splineSamples 4 the list gets 12 points; with splineSamples -2 it is empty.
    long samples = self->splineSamples < 0 ? 0 : self->splineSamples;
    return kv::Ref::steal(reinterpret_cast<PyObject*>(vectorLists.create(count * samples)));
}

// Needs a non-null Vector3DList and checks neither, so callers test the Ref first. The pointer is
// borrowed and holds only while the list lives and keeps its buffer.
Vector3* dataOf(const kv::Ref& list) { return reinterpret_cast<Vector3DList*>(list.get())->data; }

// The two source lines, each at least one line long.
bool sources(LinearLoftObject* self, PyObject* a, PyObject* b, Vector3*& first, Vector3*& second) {
    for (PyObject* source : {a, b}) {
        Vector3DList* list = expect<Vector3DList>(source, vectorLists.type);
        if (list == nullptr) return false;
        // The length is a minimum, not a match: with splineSamples 5 a list of 4 points is
        // refused, while lists of 5 or 8 pass.
        if (list->length < self->splineSamples)
            return kv::raise(PyExc_ValueError, "source too short"), false;
    }
    // The pointers are set only once both lists have passed, so a false return leaves them unset.
    // They are borrowed from lists that the caller's arguments keep alive.
    first = reinterpret_cast<Vector3DList*>(a)->data;
    second = reinterpret_cast<Vector3DList*>(b)->data;
    return true;
}

// linearWriteSplineLine(loft, spline)
PyObject* writeSplineLineCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    // The count has to be checked before args is indexed, because a fastcall function receives a
    // bare array.
    if (nargs != 2) return kv::raise(PyExc_TypeError, "usage: linearWriteSplineLine(loft, spline)");
    auto* self = expect<LinearLoftObject>(args[0], linearLoftType);
    // The second check runs only if the first passed, so one null test covers both arguments.
    auto* spline = self ? expect<SplineObject>(args[1], splineType) : nullptr;
    if (spline == nullptr) return nullptr;
    kv::Ref target = lines(self, 1);
    // The || order keeps dataOf from touching a null target. The slot returns an object, which
    // steal takes over and drops at once; only its being null matters, and then target is released
    // as well.
    if (!target || !kv::Ref::steal(linearLoftTable->writeSplineLine(self, spline, dataOf(target))))
        return nullptr;
    return target.release();
}

// linearWriteMixedLine(loft, a, b, factor)
PyObject* writeMixedLineCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 4) return kv::raise(PyExc_TypeError, "usage: linearWriteMixedLine(loft, a, b, factor)");
    auto* self = expect<LinearLoftObject>(args[0], linearLoftType);
    Vector3 *a, *b;
    float factor;
    // The type check comes first because sources reads splineSamples from the loft.
    if (self == nullptr || !sources(self, args[1], args[2], a, b) || !kv::toFloat(args[3], factor))
        return nullptr;
    kv::Ref target = lines(self, 1);
    if (!target) return nullptr;
    // Nothing is tested after this slot, unlike the other two linear calls, which treat a null
    // result as failure.
    linearLoftTable->writeMixedLine(self, dataOf(target), a, b, factor);
    return target.release();
}

// linearWriteSubdivisionLines(loft, a, b)
PyObject* writeSubdivisionLinesCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 3) return kv::raise(PyExc_TypeError, "usage: linearWriteSubdivisionLines(loft, a, b)");
    auto* self = expect<LinearLoftObject>(args[0], linearLoftType);
    Vector3 *a, *b;
    if (self == nullptr || !sources(self, args[1], args[2], a, b)) return nullptr;
    // One line per subdivision: subdivisions 3 and splineSamples 5 give a target of 15 points. A
    // negative count becomes zero lines, and the slot is still called, with an empty target.
    kv::Ref target = lines(self, self->subdivisions < 0 ? 0 : self->subdivisions);
    if (!target || !kv::Ref::steal(linearLoftTable->writeSubdivisionLines(self, dataOf(target), a, b)))
        return nullptr;
    return target.release();
}

// A new list of `count` zero points.
kv::Ref zeros(Py_ssize_t count) {
    // The fill gives points that a slot leaves unwritten a defined value, so a test can compare
    // the whole list.
    kv::Ref list = kv::Ref::steal(reinterpret_cast<PyObject*>(vectorLists.create(count)));
    if (list) std::fill_n(dataOf(list), count, Vector3{0.0f, 0.0f, 0.0f});
    return list;
}

// smoothCreateSurfaceSpline(loft, index): one point per item of the loft's list.
PyObject* createSurfaceSplineCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return kv::raise(PyExc_TypeError, "usage: smoothCreateSurfaceSpline(loft, index)");
    auto* self = expect<SmoothLoftObject>(args[0], smoothLoftType);
    float index;
    if (self == nullptr || !kv::toFloat(args[1], index)) return nullptr;
    // PyList_GET_SIZE does no type check, so it is used only on a real list. Otherwise the target
    // is empty and the slot is still called, so its own result decides between a list and an
    // error.
    kv::Ref target = zeros(PyList_Check(self->splines) ? PyList_GET_SIZE(self->splines) : 0);
    if (!target || !kv::Ref::steal(smoothLoftTable->createSurfaceSpline(self, index, dataOf(target))))
        return nullptr;
    return target.release();
}

// smoothSampleSurfaceSpline(loft, cubicSpline): the loft's surfaceSamples points.
PyObject* sampleSurfaceSplineCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return kv::raise(PyExc_TypeError, "usage: smoothSampleSurfaceSpline(loft, spline)");
    auto* self = expect<SmoothLoftObject>(args[0], smoothLoftType);
    auto* spline = self ? expect<CubicSplineObject>(args[1], cubicType) : nullptr;
    if (spline == nullptr) return nullptr;
    // The size is read from the loft at the call, with a negative surfaceSamples taken as zero.
    kv::Ref target = zeros(self->surfaceSamples < 0 ? 0 : self->surfaceSamples);
    if (!target || !kv::Ref::steal(smoothLoftTable->sampleSurfaceSpline(self, spline, dataOf(target))))
        return nullptr;
    return target.release();
}

// The Python names with their wrappers. All are fastcall functions, so each checks its own
// argument count, and the null entry ends the table.
PyMethodDef methods[] = {
    {"linearWriteSplineLine", kv::method<writeSplineLineCall>(), METH_FASTCALL, nullptr},
    {"linearWriteMixedLine", kv::method<writeMixedLineCall>(), METH_FASTCALL, nullptr},
    {"linearWriteSubdivisionLines", kv::method<writeSubdivisionLinesCall>(), METH_FASTCALL, nullptr},
    {"smoothCreateSurfaceSpline", kv::method<createSurfaceSplineCall>(), METH_FASTCALL, nullptr},
    {"smoothSampleSurfaceSpline", kv::method<sampleSurfaceSplineCall>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Built during static initialisation, after the table above it in the same file. It passes on the
// section's name, functions and bind.
Register section({"lofts", methods, bind});

}  // namespace
}  // namespace kvtest
