// kalvor.math.list_math: operations on whole vector and matrix lists, straight over their buffers.
// A buffer is read only after the last call that can run Python code (a conversion, creating a
// list), since such code can resize any list.
#include "kalvor/math/list_math.hpp"

#include "kalvor/math/conversion.hpp"
#include "kalvor/math/list_math/mixing.hpp"
#include "kalvor/math/matrix.hpp"
#include "kalvor/math/vector.hpp"
#include "kit/kit.hpp"

namespace kalvor::list_math {
namespace {

using core_lists::ListClass;
using core_lists::ListObject;

// Runs the vector and matrix functions of sibling modules over whole list buffers, both for native
// callers and as Python functions. startUp publishes the native functions, adds the Python ones
// and then binds the list classes and function pointers below, on which the work depends. The
// Python functions bind their arguments, check the list types and convert the remaining values
// before they touch a buffer. Transforming and scaling change the given list in place, while
// composing fills a new one. A Python function that fails returns null with an error set.
ListClass<Vector3> vectorLists;
ListClass<Euler3> eulerLists;
ListClass<Matrix4> matrixLists;
// This pointer and those after it stay null until startUp has resolved them, so nothing that uses
// them may be called earlier.
conversion::ByValue<Matrix4>* toMatrix4 = nullptr;
matrix::SetIdentity<Matrix4>* setIdentityMatrix = nullptr;
matrix::MultMatrix4* multMatrix4 = nullptr;
matrix::TransformVec3InPlace<Matrix4>* transformVec3AsDirection_InPlace = nullptr;
matrix::TransformVec3InPlace<Matrix4>* transformVec3AsPoint_InPlace = nullptr;
matrix::SetComposedMatrix* setComposedMatrix = nullptr;
vector::DistanceFunction* distanceVec3 = nullptr;
vector::MixFunction* mixVec3 = nullptr;

// The path is open: n vectors give n − 1 distances, and a list of none or one gives 0. For
// (0,0,0), (3,0,0), (3,4,0) the sum is 3 + 4 = 7; the way back to the first vector is not counted.
double distanceSumOfVector3DList(Vector3DList* vectors) {
    Vector3* data = vectors->data;
    double sum = 0.0;
    for (Py_ssize_t i = 0; i + 1 < vectors->length; ++i) sum += distanceVec3(data + i, data + i + 1);
    return sum;
}

// The processor's instruction set selects the loop. mixVec3 goes along for the cases the loop
// leaves to it, namely overlapping arrays and vectors with a NaN. A length of zero or less writes
// nothing. With factor 0.25, components 2 and 6 mix to 2·0.75 + 6·0.25 = 3.
void mixVec3Arrays(Vector3* target, Vector3* a, Vector3* b, long arrayLength, float factor) {
    mixArrays(kv::processorIsa(), target, a, b, arrayLength, factor, mixVec3);
}

// Folded on the stack and stored once, so the grouping is ((M0·M1)·M2)·… (or from the back).
void reduceMatrix4x4List(Matrix4* matrices, unsigned long amount, Matrix4* target, int reversed) {
    // The empty product is the identity. Returning here also keeps amount - 1 from wrapping
    // around, as amount is unsigned.
    if (amount == 0) return setIdentityMatrix(target);
    Matrix4 accumulator = matrices[reversed ? amount - 1 : 0];
    Matrix4 product;
    for (unsigned long step = 1; step < amount; ++step) {
        // The product goes to its own variable so that the accumulator is not overwritten while it
        // is being read. Reversed with four matrices, the start is M3 and steps 1, 2, 3 pick
        // indices 2, 1, 0, which gives ((M3·M2)·M1)·M0.
        multMatrix4(&product, &accumulator, matrices + (reversed ? amount - 1 - step : step));
        accumulator = product;
    }
    *target = accumulator;
}

// False with the conversion's error pending; the vectors are then unchanged.
bool transformVectors(Vector3DList* vectors, PyObject* matrix, bool ignoreTranslation) {
    // The matrix comes back by value, which leaves no room for a failure result, so only the
    // pending error tells. For the same reason no error may be pending on entry: it would be taken
    // for a failed conversion.
    Matrix4 m = toMatrix4(matrix);
    if (PyErr_Occurred()) return false;
    // Chosen once for the whole list. Directions ignore the matrix's translation, points are moved
    // by it.
    auto* transform = ignoreTranslation ? transformVec3AsDirection_InPlace : transformVec3AsPoint_InPlace;
    Vector3* data = vectors->data;
    for (Py_ssize_t i = 0, length = vectors->length; i < length; ++i) transform(data + i, &m);
    return true;
}

// With no return value there is no way to hand the error to the caller, so it is reported under
// the function's qualified name.
void transformVector3DList(Vector3DList* vectors, PyObject* matrix, int ignoreTranslation) {
    if (!transformVectors(vectors, matrix, ignoreTranslation != 0))
        kv::reportUnraisable(kv::qualified<kModule, "transformVector3DList">);
}

// ignoreTranslation alone has a default. When it is left out, its slot in the bound arguments is
// null, and pyTransformVector3DList tests for that.
constexpr kv::Signature<3> transformSignature{"transformVector3DList",
                                              {"vectors", "matrix", "ignoreTranslation"}, {"False"}};
constexpr kv::Signature<1> distanceSumSignature{"distanceSumOfVector3DList", {"vectors"}, 1};
constexpr kv::Signature<2> scaleSignature{"scaleVector3DList", {"vectors", "factor"}, 2};
constexpr kv::Signature<3> composeSignature{"composeMatrixList", {"locations", "rotations", "scales"}, 3};

// Unlike the native form, a matrix that does not convert raises here: the caller must not go on
// with vectors it believes transformed.
PyObject* pyTransformVector3DList(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    if (!transformSignature.bind(args, nargs, kwnames, given)) return nullptr;
    Vector3DList* vectors = vectorLists.argument(given[0], "vectors");
    if (vectors == nullptr) return nullptr;
    bool ignoreTranslation = false;
    // The truth test can run Python code and can fail, so it comes before any vector is changed.
    // The matrix is converted after it, inside transformVectors, again ahead of the first write.
    if (given[2] != nullptr && !kv::toTruth(given[2], ignoreTranslation)) return nullptr;
    if (!transformVectors(vectors, given[1], ignoreTranslation)) return nullptr;
    return kv::newNone();
}

PyObject* pyDistanceSumOfVector3DList(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                      PyObject* kwnames) {
    std::array<PyObject*, 1> given;
    if (!distanceSumSignature.bind(args, nargs, kwnames, given)) return nullptr;
    Vector3DList* vectors = vectorLists.argument(given[0], "vectors");
    if (vectors == nullptr) return nullptr;
    // The summing itself reports no error; only creating the Python float can still fail, and its
    // null is passed on.
    return PyFloat_FromDouble(distanceSumOfVector3DList(vectors));
}

PyObject* pyScaleVector3DList(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 2> given;
    if (!scaleSignature.bind(args, nargs, kwnames, given)) return nullptr;
    Vector3DList* vectors = vectorLists.argument(given[0], "vectors");
    float factor;
    // The list test comes first and ends the condition, so factor is read only after a successful
    // conversion. A factor that does not convert leaves the list as it was.
    if (vectors == nullptr || !kv::toFloat(given[1], factor)) return nullptr;
    // The buffer is treated as one run of floats, three per vector, so 4 vectors take 12
    // multiplications. This depends on Vector3 being exactly three floats without padding.
    float* components = reinterpret_cast<float*>(vectors->data);
    for (Py_ssize_t i = 0; i < 3 * vectors->length; ++i) components[i] *= factor;
    return kv::newNone();
}

// The native lengths decide, not len(), which a subclass may answer differently.
PyObject* pyComposeMatrixList(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    if (!composeSignature.bind(args, nargs, kwnames, given)) return nullptr;
    auto* locations = vectorLists.argument(given[0], "locations");
    // Each check runs only if the one before it passed. The first failure leaves its own error
    // pending, and the single null test on scales covers all three lists.
    auto* rotations = locations ? eulerLists.argument(given[1], "rotations") : nullptr;
    auto* scales = rotations ? vectorLists.argument(given[2], "scales") : nullptr;
    if (scales == nullptr) return nullptr;
    Py_ssize_t length = locations->length;
    // Equal lengths are required, with no repeating or cutting of a shorter list. Three empty
    // lists pass and give an empty result.
    if (rotations->length != length || scales->length != length)
        return kv::raise(PyExc_ValueError, "lists have different lengths");
    // The Ref owns the new list until the end, so the early return below frees it.
    kv::Ref created = kv::Ref::steal(reinterpret_cast<PyObject*>(matrixLists.create(length)));
    if (!created) return nullptr;
    // Making the list can run a collection, and a finaliser can resize the inputs.
    if (locations->length != length || rotations->length != length || scales->length != length)
        return kv::raise(PyExc_RuntimeError, "lists changed size during the composition");
    auto* out = reinterpret_cast<ListObject<Matrix4>*>(created.get());
    for (Py_ssize_t i = 0; i < length; ++i)
        setComposedMatrix(out->data + i, locations->data + i, rotations->data + i, scales->data + i);
    // Ownership passes to the caller, and the Ref no longer releases the list.
    return created.release();
}

// The flags must match the wrappers' parameters: an argument array, its count and the keyword
// names. Each doc text comes from the same signature that binds the arguments, so a changed
// parameter shows up in both. The row of nulls ends the table.
PyMethodDef methods[] = {
    {"transformVector3DList", kv::method<pyTransformVector3DList>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<transformSignature>},
    {"distanceSumOfVector3DList", kv::method<pyDistanceSumOfVector3DList>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<distanceSumSignature>},
    {"scaleVector3DList", kv::method<pyScaleVector3DList>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<scaleSignature>},
    {"composeMatrixList", kv::method<pyComposeMatrixList>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<composeSignature>},
    {nullptr, nullptr, 0, nullptr},
};

// Any failing step makes the start-up return false. The native functions are published before the
// sibling functions they call are bound, so they are ready for use only once this has returned
// true.
bool startUp(PyObject* module) {
    kv::Exports exports(module);
    bool published =
        exports.function<DistanceSumOfVector3DList>("distanceSumOfVector3DList", distanceSumOfVector3DList) &&
        exports.function<MixVec3Arrays>("mixVec3Arrays", mixVec3Arrays) &&
        exports.function<ReduceMatrix4x4List>("reduceMatrix4x4List", reduceMatrix4x4List) &&
        exports.function<TransformVector3DList>("transformVector3DList", transformVector3DList);
    if (!published || PyModule_AddFunctions(module, methods) < 0) return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling conversionModule(conversion::kModule);
    kv::Sibling matrixModule(matrix::kModule);
    kv::Sibling vectorModule(vector::kModule);
    // The chain stops at the first name that cannot be bound, leaving the later pointers null.
    return vectorLists.bind(coreLists, "Vector3DList") && eulerLists.bind(coreLists, "EulerList") &&
           matrixLists.bind(coreLists, "Matrix4x4List") &&
           conversionModule.function("toMatrix4", toMatrix4) &&
           matrixModule.function("setIdentityMatrix", setIdentityMatrix) &&
           matrixModule.function("multMatrix4", multMatrix4) &&
           matrixModule.function("transformVec3AsDirection_InPlace", transformVec3AsDirection_InPlace) &&
           matrixModule.function("transformVec3AsPoint_InPlace", transformVec3AsPoint_InPlace) &&
           matrixModule.function("setComposedMatrix", setComposedMatrix) &&
           vectorModule.function("distanceVec3", distanceVec3) && vectorModule.function("mixVec3", mixVec3);
}

}  // namespace
}  // namespace kalvor::list_math

KV_MODULE(list_math, kalvor::list_math)
