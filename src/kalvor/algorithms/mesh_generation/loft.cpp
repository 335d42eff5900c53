// kalvor.algorithms.mesh_generation.loft: quad-grid meshes lofted across a sequence of splines.
#include "kalvor/algorithms/mesh_generation/loft.hpp"

#include "kalvor/algorithms/mesh_generation/loft/linear.hpp"
#include "kalvor/algorithms/mesh_generation/loft/smooth.hpp"

#include <string_view>

namespace kalvor::loft {
namespace {

PyMethodDef functions[] = {
    {"allSplinesCyclic", kv::method<pyAllSplinesCyclic>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The && chain stops at the first lookup that fails, so later entries of `bound` stay unset and
// startUp returns false with them. The lofts call through these pointers without a null check,
// which is why they are bound before either class is published.
bool bindSiblings() {
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling splineCore(spline_core::kModule);
    kv::Sibling cubicSpline(cubic_spline::kModule);
    kv::Sibling listsModule(lists::kModule);
    kv::Sibling listMath(list_math::kModule);
    return bound.vectorLists.bind(coreLists, "Vector3DList") &&
           kv::bindType<SplineObject>(splineCore, "Spline", bound.splineType, bound.splineTable) &&
           kv::bindType<CubicSplineObject>(cubicSpline, "CubicSpline", bound.cubicSplineType,
                                           bound.cubicSplineTable) &&
           listsModule.function("findListSegment", bound.findListSegment) &&
           listsModule.function("findListSegment_LowLevel", bound.findListSegment_LowLevel) &&
           listMath.function("mixVec3Arrays", bound.mixVec3Arrays);
}

// `from . import grid`, relative to this module's package, kept as the module attribute `grid`.
bool importGrid(PyObject* module) {
    // The package is whatever precedes the last dot: here dot is 33, which leaves
    // "kalvor.algorithms.mesh_generation".
    constexpr std::string_view name(kModule);
    constexpr std::size_t dot = name.rfind('.');
    kv::Ref package = kv::Ref::steal(PyUnicode_FromStringAndSize(name.data(), dot));
    kv::Ref globals = kv::Ref::steal(PyDict_New());
    if (!package || !globals || PyDict_SetItemString(globals.get(), "__package__", package.get()) < 0)
        return false;
    // Level 1 makes the import relative to __package__ in globals. With no from-list and no dot in
    // "grid", the call returns the submodule itself, not its parent.
    kv::Ref grid = kv::Ref::steal(PyImport_ImportModuleLevel("grid", globals.get(), nullptr, nullptr, 1));
    if (!grid || PyModule_AddObjectRef(module, "grid", grid.get()) < 0) return false;
    // The module attribute took its own reference, so this one belongs to `bound`. callGrid keeps
    // using this object even if the attribute is later rebound.
    bound.grid = grid.release();
    return true;
}

// names comes first because the grid dict keys and method lookups of both lofts use its strings.
bool startUp(PyObject* module) {
    return names.make() && bindSiblings() && publishLinearLoft(module) && publishSmoothLoft(module) &&
           importGrid(module) &&
           PyModule_AddFunctions(module, functions) == 0;
}

}  // namespace
}  // namespace kalvor::loft

KV_MODULE(loft, kalvor::loft)
