// kalvor.algorithms.mesh_generation.revolve: a stack of rings, one per profile sample, each a circle
// around a centre taken from the axis, through the sample, in the plane set by a tangent. The ring
// points are computed here; the grid's edges and polygons come from the sibling Python module.
#include "kalvor/algorithms/mesh_generation/revolve.hpp"

#include "kalvor/algorithms/mesh_generation/revolve/rings.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/data_structures/splines/spline_core.hpp"
#include "kalvor/math/vector.hpp"
#include "kit/kit.hpp"

#include <string_view>

namespace kalvor::revolve {
namespace {

using core_lists::Vector3DList;
using spline_core::SplineObject;

// ---- Bound at start-up

core_lists::ListClass<Vector3> vector3DList;
PyTypeObject* splineType = nullptr;  // each spline reaches its kind's table through itself
// These four are null until bindSiblings has run at import, and ringOf calls them without a test.
vector::LengthFunction* lengthVec3 = nullptr;
vector::DoubleVectorFunction* subVec3 = nullptr;
vector::DoubleVectorFunction* crossVec3 = nullptr;
vector::InPlaceFunction* normalizeVec3_InPlace = nullptr;

// The constants below are made first in startUp, because importGrid already needs this one.
kv::Constant gridName{kv::intern<"grid">};
kv::Constant quadEdgesName{kv::intern<"quadEdges">};
kv::Constant quadPolygonsName{kv::intern<"quadPolygons">};
// A tuple of one keyword name, the form a vectorcall expects for its trailing keyword values;
// callGrid passes it.
kv::Constant joinVerticalKeyword{[] { return Py_BuildValue("(s)", "joinVertical"); }};
kv::Constant parameterType{kv::intern<"PARAMETER">};
kv::Constant projectType{kv::intern<"PROJECT">};
kv::Constant isEvaluableName{kv::intern<"isEvaluable">};
kv::Constant getSamplesName{kv::intern<"getSamples">};
kv::Constant getTangentSamplesName{kv::intern<"getTangentSamples">};
kv::Constant projectExtendedName{kv::intern<"projectExtended">};

// ---- The native core

// The ring through ringPoint around center, in the plane normal to the tangent.
Ring ringOf(Vector3* center, Vector3* ringPoint, Vector3* tangent) {
    // With center (0, 0, 0), ring point (2, 0, 0) and tangent (0, 0, 1), x is (2, 0, 0) and y is
    // (0, 2, 0); the radius is 2, and the axes end as (1, 0, 0) and (0, 1, 0). Since y is a cross
    // product with x, the two are perpendicular at whatever angle the tangent stands.
    Ring ring{*center, {}, {}, 0.0f};
    subVec3(&ring.x, ringPoint, center);
    // From the x direction before it is normalised, as the radius is.
    crossVec3(&ring.y, tangent, &ring.x);
    // Taken before x is normalised; afterwards the length would be 1 and the distance lost.
    ring.radius = lengthVec3(&ring.x);
    normalizeVec3_InPlace(&ring.x);
    normalizeVec3_InPlace(&ring.y);
    return ring;
}

// Checked whatever the interpreter's optimisation: unequal lengths would be read past their end.
PyObject* raiseCheckFailed() { return kv::raiseBare(PyExc_AssertionError); }

// Both Python entry points, vertices and tubeVertices, end here, so the length and size checks are
// made here and cover lists that came from a script or from an overridden spline method.
PyObject* tubeVertices(Vector3DList* centerPoints, Vector3DList* ringPoints, Vector3DList* tangents,
                       int resolution) {
    if (resolution < 0) return raiseCheckFailed();
    Py_ssize_t ringAmount = ringPoints->length;
    if (centerPoints->length != ringAmount || tangents->length != centerPoints->length)
        return raiseCheckFailed();
    // Formed wide: a wrapped count would make a list shorter than the rings written into it.
    if (resolution != 0 && ringAmount > kMaxVertices / resolution)
        return kv::raise(PyExc_OverflowError,
                         "%zd rings of %d points are more than %lld vertices", ringAmount,
                         resolution, static_cast<long long>(kMaxVertices));
    // Ring after ring in one flat list: 3 rings of 4 points need 12 vectors.
    kv::Ref result = kv::Ref::steal(
        reinterpret_cast<PyObject*>(vector3DList.create(ringAmount * resolution)));
    if (!result) return nullptr;
    // Making the result can run a finaliser, and a finaliser can resize the inputs.
    if (ringPoints->length != ringAmount || centerPoints->length != ringAmount ||
        tangents->length != ringAmount)
        return kv::raise(PyExc_RuntimeError, "lists changed size while the result was made");
    // No rings gives an empty list even at resolution 0; with rings, resolution 0 is an error. The
    // size test above skips resolution 0 so that it does not itself divide by zero.
    if (ringAmount == 0) return result.release();
    if (resolution == 0) return kv::raise(PyExc_ZeroDivisionError, "float division by zero");
    // The cosines and sines depend only on the resolution, so one set serves all rings.
    Turns turns;
    if (!turns.make(resolution)) return PyErr_NoMemory();
    // Fetched only after the length test above, when no more Python objects are to be made.
    Vector3* output = reinterpret_cast<Vector3DList*>(result.get())->data;
    // The loop variant is picked once per call, not per ring.
    RingLoop* writeRing = kv::forProcessor(ringLoops);
    // Ring i is written from i · resolution on, so at resolution 4 ring 2 fills vertices 8 to 11.
    // The index is a Py_ssize_t, which keeps the product wide.
    for (Py_ssize_t i = 0; i < ringAmount; ++i)
        writeRing(ringOf(&centerPoints->data[i], &ringPoints->data[i], &tangents->data[i]),
                  turns.cosines.get(), turns.sines.get(), resolution, output + i * resolution);
    return result.release();
}

// ---- Projected rings

PyObject* raiseUnpack(Py_ssize_t got) {
    // Only the too-few message carries a count. Unpacking stops at the third item, so the true
    // length of a longer iterable is not known.
    if (got < 2)
        return kv::raise(PyExc_ValueError, "not enough values to unpack (expected 2, got %zd)", got);
    return kv::raise(PyExc_ValueError, "too many values to unpack (expected 2)");
}

// `first, second = value`, as the interpreter unpacks any iterable.
bool unpackPair(PyObject* value, kv::Ref& first, kv::Ref& second) {
    // Exact tuples only: a subclass may define its own iteration, which the general path below
    // respects.
    if (PyTuple_CheckExact(value) && PyTuple_GET_SIZE(value) == 2) {
        first = kv::Ref::borrow(PyTuple_GET_ITEM(value, 0));
        second = kv::Ref::borrow(PyTuple_GET_ITEM(value, 1));
        return true;
    }
    kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(value));
    if (!iterator) {
        // Only a TypeError is reworded to the interpreter's unpacking message; other errors raised
        // while making the iterator pass on unchanged.
        if (PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            PyErr_Format(PyExc_TypeError, "cannot unpack non-iterable %.200s object",
                         Py_TYPE(value)->tp_name);
        }
        return false;
    }
    kv::Ref* items[] = {&first, &second};
    for (Py_ssize_t i = 0; i < 2; ++i) {
        *items[i] = kv::Ref::steal(PyIter_Next(iterator.get()));
        // A null item means either the end or an error, and only the error indicator tells them
        // apart. At the end, i is the number of items already received: a one-item list fails at i
        // = 1 with "expected 2, got 1".
        if (!*items[i]) return PyErr_Occurred() ? false : (raiseUnpack(i), false);
    }
    // A third item has to be asked for to notice a value that is too long. The 3 passed below
    // merely selects that message.
    kv::Ref extra = kv::Ref::steal(PyIter_Next(iterator.get()));
    if (extra) return (raiseUnpack(3), false);
    // The iterator may also have failed on that last request, which looks like a proper end until
    // the error is tested.
    return !PyErr_Occurred();
}

// Takes any Python object and leaves its conversion to the list's own append; false means that an
// error is set.
bool append(const kv::Ref& list, PyObject* value) {
    auto* target = reinterpret_cast<Vector3DList*>(list.get());
    return static_cast<bool>(kv::Ref::steal(vector3DList.table->append(target, value, false)));
}

// Centres and tangents from the axis point nearest to each profile sample, open axes continuing
// straight beyond their ends. The axis may run Python: the samples are iterated, never indexed.
bool projectRings(SplineObject* axis, PyObject* profileSamples, kv::Ref& axisSamples,
                  kv::Ref& tangents) {
    PyObject* listClass = kv::asObject(vector3DList.type);
    // Both lists start empty and grow by one entry per profile sample, which keeps them as long as
    // the samples; tubeVertices compares the lengths again.
    axisSamples = kv::Ref::steal(PyObject_CallNoArgs(listClass));
    if (!axisSamples) return false;
    tangents = kv::Ref::steal(PyObject_CallNoArgs(listClass));
    if (!tangents) return false;
    kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(profileSamples));
    if (!iterator) return false;
    while (kv::Ref point = kv::Ref::steal(PyIter_Next(iterator.get()))) {
        // Looked up by name on the axis, so a Python subclass's version runs. Its result has to
        // unpack into a location and a tangent, in that order.
        kv::Ref projection = kv::Ref::steal(PyObject_CallMethodOneArg(
            reinterpret_cast<PyObject*>(axis), projectExtendedName.get(), point.get()));
        kv::Ref location, tangent;
        if (!projection || !unpackPair(projection.get(), location, tangent) ||
            !append(axisSamples, location.get()) || !append(tangents, tangent.get()))
            return false;
    }
    // The loop also ends when the iterator fails, so a clean end has to be told from an error.
    return !PyErr_Occurred();
}

// ---- Python faces

SplineObject* splineArgument(PyObject* value, const char* name) {
    // Subclasses of Spline pass. On null the error is already set and names the offending
    // argument.
    if (PyObject_TypeCheck(value, splineType)) return reinterpret_cast<SplineObject*>(value);
    kv::raiseArgumentType(name, splineType, value);
    return nullptr;
}

// The parameter names serve both the binding of arguments and the function's docstring.
constexpr kv::Signature<4> tubeVerticesSignature{
    "tubeVertices", {"centerPoints", "ringPoints", "tangents", "resolution"}, 4};

PyObject* pyTubeVertices(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 4> given;
    if (!tubeVerticesSignature.bind(args, nargs, kwnames, given)) return nullptr;
    // Each argument is examined only if the one before it was accepted, so the first bad one in
    // order is the one reported and its error is not overwritten.
    Vector3DList* centerPoints = vector3DList.argument(given[0], "centerPoints");
    Vector3DList* ringPoints = centerPoints ? vector3DList.argument(given[1], "ringPoints") : nullptr;
    Vector3DList* tangents = ringPoints ? vector3DList.argument(given[2], "tangents") : nullptr;
    int resolution;
    if (tangents == nullptr || !kv::toInt32(given[3], resolution)) return nullptr;
    return tubeVertices(centerPoints, ringPoints, tangents, resolution);
}

constexpr kv::Signature<5> verticesSignature{
    "vertices", {"axis", "profile", "nSplineSamples", "nSurfaceSamples", "type"}, 5};

// The splines' methods are called by name, so a Python subclass's own versions run and their
// errors pass on; the samples must be vector lists, since the rings are built from their buffers.
bool isEvaluable(SplineObject* spline, bool& evaluable) {
    // The return value says whether an answer was obtained, and the answer itself goes into
    // evaluable. False therefore means that an error is set, not that the spline cannot be
    // evaluated.
    kv::Ref result = kv::Ref::steal(
        PyObject_CallMethodNoArgs(reinterpret_cast<PyObject*>(spline), isEvaluableName.get()));
    return result && kv::toTruth(result.get(), evaluable);
}

kv::Ref samples(SplineObject* spline, const kv::Constant& method, int amount) {
    kv::Ref count = kv::Ref::steal(PyLong_FromLong(amount));
    if (!count) return count;
    kv::Ref list = kv::Ref::steal(
        PyObject_CallMethodOneArg(reinterpret_cast<PyObject*>(spline), method.get(), count.get()));
    // An override may return any object, and reading another type as a vector list would misread
    // its memory. The empty Ref returned below carries the conversion error.
    if (list && !vector3DList.check(list.get())) {
        kv::raiseCannotConvert(list.get(), vector3DList.type);
        return kv::Ref();
    }
    return list;
}
// An unchecked cast: it is meant for lists that passed the test in samples or that projectRings
// created itself.
Vector3DList* asList(const kv::Ref& list) { return reinterpret_cast<Vector3DList*>(list.get()); }

PyObject* pyVertices(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 5> given;
    if (!verticesSignature.bind(args, nargs, kwnames, given)) return nullptr;
    SplineObject* axis = splineArgument(given[0], "axis");
    SplineObject* profile = axis ? splineArgument(given[1], "profile") : nullptr;
    int nSplineSamples, nSurfaceSamples;
    if (profile == nullptr || !kv::toInt32(given[2], nSplineSamples) ||
        !kv::toInt32(given[3], nSurfaceSamples))
        return nullptr;
    PyObject* type = given[4];
    // None and exact strings get through here. None, like an unknown string, is refused only after
    // the profile has been sampled.
    if (type != Py_None && !PyUnicode_CheckExact(type))
        return kv::raiseArgumentType("type", &PyUnicode_Type, type);

    bool evaluable = false;
    if (!isEvaluable(axis, evaluable)) return nullptr;
    // The profile is asked only if the axis is evaluable, and its answer overwrites the axis's;
    // the test below thus sees true only when both are.
    if (evaluable && !isEvaluable(profile, evaluable)) return nullptr;
    // Two samples are the fewest that give a stretch between rings, and three points the fewest
    // that give a ring an area. Both are tested after the splines have been asked, so an error
    // raised by isEvaluable comes first.
    if (!evaluable || nSplineSamples < 2 || nSurfaceSamples < 3) return raiseCheckFailed();
    // Taken before the type is looked at: these are the ring points in both modes, and PROJECT
    // also derives its centres from them.
    kv::Ref profileSamples = samples(profile, getSamplesName, nSplineSamples);
    if (!profileSamples) return nullptr;

    kv::Ref axisSamples, tangents;
    if (type != Py_None && PyUnicode_Compare(type, parameterType.get()) == 0) {
        // Centres and ring points are paired by index here: sample i of the axis is the centre for
        // sample i of the profile, wherever the nearest axis point may be.
        axisSamples = samples(axis, getSamplesName, nSplineSamples);
        if (!axisSamples) return nullptr;
        // The profile's tangents, not the axis's: the rings turn about the profile.
        tangents = samples(profile, getTangentSamplesName, nSplineSamples);
        if (!tangents) return nullptr;
    } else if (type != Py_None && PyUnicode_Compare(type, projectType.get()) == 0) {
        if (!projectRings(axis, profileSamples.get(), axisSamples, tangents)) return nullptr;
    } else {
        // The error and wording that Python gives when a branch that should have assigned a local
        // variable did not run.
        return kv::raise(PyExc_UnboundLocalError,
                         "cannot access local variable 'axisSamples' where it is not associated "
                         "with a value");
    }
    // The order is centres, ring points, tangents; all three have the same type, so the compiler
    // would not notice a swap.
    return tubeVertices(asList(axisSamples), asList(profileSamples), asList(tangents),
                        nSurfaceSamples);
}

// grid.quadEdges or grid.quadPolygons of the module's `grid` as it is now: callers may replace it.
PyObject* callGrid(PyObject* module, const kv::Signature<2>& signature, const kv::Constant& function,
                   PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // The counts are converted to C integers and back below, so the grid function receives plain
    // ints and unsuitable values fail here.
    std::array<PyObject*, 2> given;
    int xDivisions, yDivisions;
    if (!signature.bind(args, nargs, kwnames, given) || !kv::toInt32(given[0], xDivisions) ||
        !kv::toInt32(given[1], yDivisions))
        return nullptr;
    PyObject* found = PyDict_GetItemWithError(PyModule_GetDict(module), gridName.get());
    // A missing key returns null without an error, while a failed lookup sets one; only the first
    // becomes a NameError.
    if (found == nullptr)
        return PyErr_Occurred() ? nullptr
                                : kv::raise(PyExc_NameError, "name '%U' is not defined", gridName.get());
    // The dictionary's reference is only borrowed. Holding one keeps the object alive if Python
    // code run by the attribute lookup rebinds the module's grid.
    kv::Ref grid = kv::Ref::borrow(found);
    kv::Ref build = kv::Ref::steal(PyObject_GetAttr(grid.get(), function.get()));
    if (!build) return nullptr;
    kv::Ref x = kv::Ref::steal(PyLong_FromLong(xDivisions));
    kv::Ref y = kv::Ref::steal(PyLong_FromLong(yDivisions));
    if (!x || !y) return nullptr;
    // The 2 in the call counts positional arguments only; the trailing True pairs with the one
    // name in joinVerticalKeyword. The call is thus function(x, y, joinVertical=True), which joins
    // the last point of each ring to its first.
    PyObject* callArgs[] = {x.get(), y.get(), Py_True};
    return PyObject_Vectorcall(build.get(), callArgs, 2, joinVerticalKeyword.get());
}

// Same parameters as the polygons signature; they are kept apart because each carries its own
// function name.
constexpr kv::Signature<2> edgesSignature{"edges", {"nSplineSamples", "nSurfaceSamples"}, 2};
constexpr kv::Signature<2> polygonsSignature{"polygons", {"nSplineSamples", "nSurfaceSamples"}, 2};

// For a module-level function the first argument is the module itself, and callGrid looks up
// `grid` in its dictionary.
PyObject* pyEdges(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return callGrid(module, edgesSignature, quadEdgesName, args, nargs, kwnames);
}

PyObject* pyPolygons(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return callGrid(module, polygonsSignature, quadPolygonsName, args, nargs, kwnames);
}

// Has to match the handlers' parameters: an argument array, its positional count and a tuple of
// keyword names.
constexpr int kKeywords = METH_FASTCALL | METH_KEYWORDS;

PyMethodDef methods[] = {
    {"vertices", kv::method<pyVertices>(), kKeywords, kv::functionDoc<verticesSignature>},
    {"tubeVertices", kv::method<pyTubeVertices>(), kKeywords, kv::functionDoc<tubeVerticesSignature>},
    {"edges", kv::method<pyEdges>(), kKeywords, kv::functionDoc<edgesSignature>},
    {"polygons", kv::method<pyPolygons>(), kKeywords, kv::functionDoc<polygonsSignature>},
    {nullptr, nullptr, 0, nullptr},
};

// ---- Start-up

bool bindSiblings() {
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling splineCore(spline_core::kModule);
    kv::Sibling vectorModule(vector::kModule);
    // Stops at the first sibling class or function that cannot be bound, and the import then
    // fails, so no function is reachable with a null pointer behind it.
    return vector3DList.bind(coreLists, "Vector3DList") &&
           kv::bindClass<SplineObject>(splineCore, "Spline", splineType) &&
           vectorModule.function("lengthVec3", lengthVec3) &&
           vectorModule.function("subVec3", subVec3) &&
           vectorModule.function("crossVec3", crossVec3) &&
           vectorModule.function("normalizeVec3_InPlace", normalizeVec3_InPlace);
}

// `from . import grid`, relative to this module's package.
bool importGrid(PyObject* module) {
    // Everything before the last dot: "kalvor.algorithms.mesh_generation.revolve" gives
    // "kalvor.algorithms.mesh_generation".
    std::string_view dotted(kModule);
    std::string_view package = dotted.substr(0, dotted.rfind('.'));
    kv::Ref packageName =
        kv::Ref::steal(PyUnicode_FromStringAndSize(package.data(), static_cast<Py_ssize_t>(package.size())));
    kv::Ref globals = kv::Ref::steal(PyDict_New());
    kv::Ref fromList = kv::Ref::steal(PyTuple_Pack(1, gridName.get()));
    kv::Ref level = kv::Ref::steal(PyUnicode_FromString(""));
    // A relative import finds its starting package in the globals' __package__, so this small
    // dictionary stands in for a Python module's globals.
    if (!packageName || !globals || !fromList || !level ||
        PyDict_SetItemString(globals.get(), "__package__", packageName.get()) < 0)
        return false;
    // Level 1 means the package itself. Naming grid in the from-list makes the import system load
    // that submodule if it is not yet an attribute of the package.
    kv::Ref imported = kv::Ref::steal(
        PyImport_ImportModuleLevelObject(level.get(), globals.get(), nullptr, fromList.get(), 1));
    if (!imported) return false;
    kv::Ref grid = kv::Ref::steal(PyObject_GetAttr(imported.get(), gridName.get()));
    if (!grid) {
        // Only a missing attribute is turned into the ImportError that the Python statement would
        // raise; other errors pass on as they are.
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
        PyErr_Clear();
        PyErr_Format(PyExc_ImportError, "cannot import name '%U' from '%U'", gridName.get(),
                     packageName.get());
        return false;
    }
    // Stored under the name that callGrid looks up on each call. The module takes its own
    // reference, and the local one is dropped on return.
    return PyModule_AddObjectRef(module, "grid", grid.get()) == 0;
}

// The order is required: the constants come first because importGrid uses gridName, and the
// functions are added last, once the pointers and names they rely on are in place.
bool startUp(PyObject* module) {
    return kv::makeConstants({&gridName, &quadEdgesName, &quadPolygonsName, &joinVerticalKeyword,
                              &isEvaluableName, &getSamplesName, &getTangentSamplesName,
                              &projectExtendedName,
                              &parameterType, &projectType}) &&
           bindSiblings() && importGrid(module) && PyModule_AddFunctions(module, methods) == 0;
}

}  // namespace
}  // namespace kalvor::revolve

KV_MODULE(revolve, kalvor::revolve)
