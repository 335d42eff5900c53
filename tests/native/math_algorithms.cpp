// The native-only exports of list_math, orientation_forms and matrix_builder, bound by their
// declarations as sibling modules bind them. Vectors, Eulers and matrices come and go as typed
// lists, so every call works on list buffers the way the system's callers do.
#include "kalvor/algorithms/matrix_builder.hpp"
#include "kalvor/math/list_math.hpp"
#include "kalvor/math/orientation_forms.hpp"
#include "kvtest.hpp"

#include <algorithm>

namespace kvtest {
namespace {

using namespace kalvor;
using core_lists::ListClass;
using core_lists::ListObject;

// The list classes check arguments by their type; matrixLists and eulerLists also create the
// result lists.
ListClass<Vector3> vectorLists;
ListClass<Euler3> eulerLists;
ListClass<Matrix4> matrixLists;
PyTypeObject* rawListStubType = nullptr;
const rawlist_stub::RawListStubTable* rawListStubTable = nullptr;

// Function pointers that bind fills from the sibling modules. The calls below use them without a
// null test, so they depend on bind having succeeded.
list_math::DistanceSumOfVector3DList* distanceSum = nullptr;
list_math::MixVec3Arrays* mixArrays = nullptr;
list_math::ReduceMatrix4x4List* reduce = nullptr;
list_math::TransformVector3DList* transform = nullptr;
// Both pointers are looked up under the one name matrixToEuler, so the declared pointer type is
// what tells the two forms apart.
orientation_forms::MatrixToEuler<Matrix3>* matrix3ToEuler = nullptr;
orientation_forms::MatrixToEuler<Matrix4>* matrix4ToEuler = nullptr;
matrix_builder::AllocateFromSingleValues* fromSingleValues = nullptr;
matrix_builder::AllocateFromRawListStubs* fromRawListStubs = nullptr;
matrix_builder::FreeMatrixTransformer* freeTransformer = nullptr;

// Stops at the first lookup that fails and returns false, so a true result means that every type
// and function pointer above is set.
bool bind() {
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling stubs(rawlist_stub::kModule);
    kv::Sibling listMath(list_math::kModule);
    kv::Sibling orientation(orientation_forms::kModule);
    kv::Sibling builder(matrix_builder::kModule);
    return vectorLists.bind(coreLists, "Vector3DList") && eulerLists.bind(coreLists, "EulerList") &&
           matrixLists.bind(coreLists, "Matrix4x4List") &&
           kv::bindType<rawlist_stub::RawListStubObject>(stubs, "RawListStub", rawListStubType,
                                                         rawListStubTable) &&
           listMath.function("distanceSumOfVector3DList", distanceSum) &&
           listMath.function("mixVec3Arrays", mixArrays) &&
           listMath.function("reduceMatrix4x4List", reduce) &&
           listMath.function("transformVector3DList", transform) &&
           orientation.function("matrixToEuler", matrix3ToEuler) &&
           orientation.function("matrixToEuler", matrix4ToEuler) &&
           builder.function("allocateMatrixTransformerFromSingleValues", fromSingleValues) &&
           builder.function("allocateMatrixTransformerFromRawListStubs", fromRawListStubs) &&
           builder.function("freeMatrixTransformer", freeTransformer);
}

// Returns false with the TypeError already raised, so callers can put it first in an || chain,
// ahead of any read of args.
bool arity(Py_ssize_t nargs, Py_ssize_t expected, const char* usage) {
    if (nargs == expected) return true;
    kv::raise(PyExc_TypeError, "usage: %s", usage);
    return false;
}

// A typed list argument holding at least `atLeast` elements.
template <class E>
ListObject<E>* listOfAtLeast(const ListClass<E>& lists, PyObject* value, Py_ssize_t atLeast = 0) {
    auto* list = expect<ListObject<E>>(value, lists.type);
    // A null from expect is passed on as it is. The default minimum of 0 accepts an empty list;
    // with atLeast 4, a list of 3 raises ValueError and one of 6 passes.
    if (list != nullptr && list->length < atLeast) {
        kv::raise(PyExc_ValueError, "a list of at least %zd elements is needed", atLeast);
        return nullptr;
    }
    return list;
}

// The native functions take their switches as int, so the truth value is stored as 0 or 1. On
// failure out is left unchanged.
bool flag(PyObject* value, int& out) {
    bool truth;
    if (!kv::toTruth(value, truth)) return false;
    out = truth;
    return true;
}

// ---- list_math

PyObject* distanceSumCall(PyObject*, PyObject* value) {
    // No arity check is needed, since a METH_O function receives exactly one value. An empty list
    // is accepted and handed on.
    auto* vectors = listOfAtLeast(vectorLists, value);
    return vectors ? PyFloat_FromDouble(distanceSum(vectors)) : nullptr;
}

// mixVec3Arrays(target, a, b, arrayLength, factor) over the lists' buffers; arrayLength may be
// zero or negative but never beyond the shortest list.
PyObject* mixCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 5, "mixVec3Arrays(target, a, b, arrayLength, factor)")) return nullptr;
    std::int64_t length;
    float factor;
    // The numbers are converted before the lists are measured, so nothing done during conversion
    // can outdate the length checks.
    if (!kv::toInt64(args[3], length) || !kv::toFloat(args[4], factor)) return nullptr;
    // Only the check clamps to zero; mixArrays still gets the length as given. With length -3 any
    // lists pass and -3 is handed on. With length 4 and lists of 4, 6 and 3 elements, the third is
    // refused.
    Py_ssize_t needed = std::max<std::int64_t>(length, 0);
    auto* target = listOfAtLeast(vectorLists, args[0], needed);
    // Each list is checked only if the one before it passed, so the first error raised is kept and
    // testing b covers all three.
    auto* a = target ? listOfAtLeast(vectorLists, args[1], needed) : nullptr;
    auto* b = a ? listOfAtLeast(vectorLists, args[2], needed) : nullptr;
    if (b == nullptr) return nullptr;
    // Nothing above refuses the same list as target and as a source, so the call can also be made
    // with overlapping buffers. The result is left in the target's buffer, hence None as the
    // return value.
    mixArrays(target->data, a->data, b->data, length, factor);
    Py_RETURN_NONE;
}

// reduceMatrix4x4List over all matrices of the list; the product as a one-element list.
PyObject* reduceCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    int reversed;
    if (!arity(nargs, 2, "reduceMatrix4x4List(matrices, reversed)") || !flag(args[1], reversed))
        return nullptr;
    // An empty list passes, so the function can be called with a length of 0.
    auto* matrices = listOfAtLeast(matrixLists, args[0]);
    if (matrices == nullptr) return nullptr;
    // The product needs a buffer of its own, and a one-element list supplies it in the same typed
    // form as the input. The Ref drops that list on the early return.
    kv::Ref result = kv::Ref::steal(reinterpret_cast<PyObject*>(matrixLists.create(1)));
    if (!result) return nullptr;
    auto* target = reinterpret_cast<ListObject<Matrix4>*>(result.get())->data;
    reduce(matrices->data, static_cast<unsigned long>(matrices->length), target, reversed);
    return result.release();
}

// The vectors list is handed over itself, not a copy, so a caller looks for the outcome in that
// list. The matrix goes on as a plain Python object, with no type check here.
PyObject* transformCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    int ignoreTranslation;
    if (!arity(nargs, 3, "transformVector3DList(vectors, matrix, ignoreTranslation)") ||
        !flag(args[2], ignoreTranslation))
        return nullptr;
    auto* vectors = listOfAtLeast(vectorLists, args[0]);
    if (vectors == nullptr) return nullptr;
    transform(vectors, args[1], ignoreTranslation);
    if (PyErr_Occurred()) return nullptr;  // the native form must leave nothing pending
    Py_RETURN_NONE;
}

// ---- orientation_forms

Matrix3 block(const Matrix4& m) {
    // Takes the upper-left three rows and columns in row order, leaving out the fourth column and
    // the fourth row.
    return {m.a11, m.a12, m.a13, m.a21, m.a22, m.a23, m.a31, m.a32, m.a33};
}

// matrixToEuler(matrices, form): each matrix through the Matrix4 form, or its 3x3 block through
// the Matrix3 form; a new EulerList.
PyObject* matrixToEulerCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    std::int64_t form;
    if (!arity(nargs, 2, "matrixToEuler(matrices, form)") || !kv::toInt64(args[1], form)) return nullptr;
    if (form != 3 && form != 4) return kv::raise(PyExc_ValueError, "form is 3 or 4");
    auto* matrices = listOfAtLeast(matrixLists, args[0]);
    if (matrices == nullptr) return nullptr;
    // The length is taken once, and it sizes the result and bounds the loop.
    Py_ssize_t length = matrices->length;
    kv::Ref result = kv::Ref::steal(reinterpret_cast<PyObject*>(eulerLists.create(length)));
    if (!result) return nullptr;
    // Creating a list can set off a garbage collection, which may run Python code that resizes the
    // matrices. Without this second look the loop could index past the source buffer.
    if (matrices->length != length) return kv::raise(PyExc_RuntimeError, "the matrices changed size");
    Euler3* out = reinterpret_cast<ListObject<Euler3>*>(result.get())->data;
    for (Py_ssize_t i = 0; i < length; ++i) {
        out[i].order = 99;  // a sentinel: the conversion must write the order
        if (form == 4) {
            matrix4ToEuler(out + i, matrices->data + i);
        } else {
            // The first nine floats of a Matrix4 are not its 3x3 block, because each row has a
            // fourth element. The block is therefore copied into a Matrix3 of its own before its
            // address is passed.
            Matrix3 m = block(matrices->data[i]);
            matrix3ToEuler(out + i, &m);
        }
    }
    return result.release();
}

// ---- matrix_builder

// Fails the next `remaining` requests of the interpreter's ordinary allocator.
struct FailingAllocator {
    // The allocator in force before the swap. The four functions below forward to it with its own
    // ctx, so it must be filled before they are installed.
    PyMemAllocatorEx original{};
    // While this is above zero, each malloc request fails and lowers it by one; at zero every
    // request is forwarded.
    int remaining = 0;

    static void* allocate(void* context, size_t size) {
        // The context is the ctx stored in the wrapper, which is the address of the failing
        // object. With remaining 1 the first request returns null and the second reaches the
        // original allocator.
        auto* self = static_cast<FailingAllocator*>(context);
        if (self->remaining > 0) {
            --self->remaining;
            return nullptr;
        }
        return self->original.malloc(self->original.ctx, size);
    }
    // Zeroed requests are forwarded without a look at remaining, so they neither fail nor use up
    // the count. The same holds for reallocate.
    static void* allocateZeroed(void* context, size_t count, size_t size) {
        auto* self = static_cast<FailingAllocator*>(context);
        return self->original.calloc(self->original.ctx, count, size);
    }
    static void* reallocate(void* context, void* pointer, size_t size) {
        auto* self = static_cast<FailingAllocator*>(context);
        return self->original.realloc(self->original.ctx, pointer, size);
    }
    // Blocks come from the original allocator and go back to it, so a block obtained before the
    // swap can be freed during it, and the other way round.
    static void release(void* context, void* pointer) {
        auto* self = static_cast<FailingAllocator*>(context);
        self->original.free(self->original.ctx, pointer);
    }
};

// Lives at namespace scope so that the ctx pointer given to the interpreter refers to an object
// that outlasts the call.
FailingAllocator failing;

// Runs allocate once, either directly or with the first PyMem_Malloc request inside it failing.
// Only the interpreter's MEM domain is swapped; the raw and object domains keep their allocators.
template <class Allocate>
void allocateWith(bool failAllocation, Allocate&& allocate) {
    if (!failAllocation) return allocate();
    // Saving has to come before installing, since the wrapper's functions forward to
    // failing.original from their first call.
    PyMem_GetAllocator(PYMEM_DOMAIN_MEM, &failing.original);
    // Set anew each time, so a failure that an earlier run did not use up is not added to this
    // one.
    failing.remaining = 1;
    PyMemAllocatorEx wrapper{&failing, FailingAllocator::allocate, FailingAllocator::allocateZeroed,
                             FailingAllocator::reallocate, FailingAllocator::release};
    PyMem_SetAllocator(PYMEM_DOMAIN_MEM, &wrapper);
    allocate();
    // The original is put back straight after the call, so a failure still waiting cannot hit the
    // interpreter's later requests.
    PyMem_SetAllocator(PYMEM_DOMAIN_MEM, &failing.original);
}

// The offsets every call of the transformer gets: element i of each list.
struct CallOffsets {
    // Borrowed pointers to lists owned by the call's arguments, read in parallel by index.
    ListObject<Matrix4>* sources;
    ListObject<Vector3>* translations;
    ListObject<Euler3>* rotations;
    ListObject<Vector3>* scales;

    bool parse(PyObject* const* args) {
        sources = listOfAtLeast(matrixLists, args[0]);
        if (sources == nullptr) return false;
        // The sources set the number of calls, and the other lists need at least as many elements.
        // With 3 sources, 5 translations pass and the last two go unread, while 2 are refused.
        Py_ssize_t n = sources->length;
        translations = listOfAtLeast(vectorLists, args[1], n);
        rotations = translations ? listOfAtLeast(eulerLists, args[2], n) : nullptr;
        scales = rotations ? listOfAtLeast(vectorLists, args[3], n) : nullptr;
        return scales != nullptr;
    }

    // Repeats the length checks after a new list has been created, which may have run Python code.
    // The sources must still match exactly, because the result list was sized from them; the other
    // lists only have to be long enough.
    bool stillFits(Py_ssize_t length) const {
        if (sources->length == length && translations->length >= length &&
            rotations->length >= length && scales->length >= length)
            return true;
        kv::raise(PyExc_RuntimeError, "the lists changed size");
        return false;
    }
};

// The axis and pivot flags and the failure switch, at the same places in both allocating calls.
struct AllocationFlags {
    // Kept as int, the type that flag writes. The fail switch goes to allocateWith and not to the
    // allocating function.
    int lta, lra, lrp, lsa, lsp, fail;

    // The places skipped, 4, 6 and 9, hold the translation, rotation and scale values, which
    // differ in type between the two callers. args must hold 13 entries, so arity is checked
    // first.
    bool parse(PyObject* const* args) {
        return flag(args[5], lta) && flag(args[7], lra) && flag(args[8], lrp) && flag(args[10], lsa) &&
               flag(args[11], lsp) && flag(args[12], fail);
    }
};

// Runs the transformer over every source, frees it and returns (results, block was null).
PyObject* runTransformer(const CallOffsets& call, matrix_builder::MatrixBuilderFunction* function,
                         void* settings) {
    Py_ssize_t length = call.sources->length;
    kv::Ref result = kv::Ref::steal(reinterpret_cast<PyObject*>(matrixLists.create(length)));
    if (!result || !call.stillFits(length)) {
        // This function takes over the settings, so the early exit has to free them too. The
        // builder function goes along because freeTransformer takes both.
        freeTransformer(function, settings);
        return nullptr;
    }
    Matrix4* out = reinterpret_cast<ListObject<Matrix4>*>(result.get())->data;
    // Each call gets the same settings and element i of every list, and writes matrix i of the
    // result. The loop also runs when settings is null, so a transformer whose allocation failed
    // is called like any other.
    for (Py_ssize_t i = 0; i < length; ++i)
        function(settings, out + i, call.sources->data + i, call.translations->data + i,
                 call.rotations->data + i, call.scales->data + i);
    // Freed before the tuple is built, so a failure there does not leave the settings behind.
    freeTransformer(function, settings);
    // The O format adds a reference of its own, so the one held by result can be dropped on
    // return. The second item is True when the settings pointer was null.
    return Py_BuildValue("(OO)", result.get(), settings == nullptr ? Py_True : Py_False);
}

// builderFromSingleValues(sources, translations, rotations, scales, translation,
//     localTranslationAxis, rotation, localRotationAxis, localRotationPivot, scale,
//     localScaleAxis, localScalePivot, failAllocation): allocated from element 0 of the three
// one-value lists, called with element i of the per-call lists.
PyObject* builderFromSingleValues(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 13, "builderFromSingleValues(sources, translations, rotations, scales, "
                          "translation, lta, rotation, lra, lrp, scale, lsa, lsp, failAllocation)"))
        return nullptr;
    CallOffsets call;
    if (!call.parse(args)) return nullptr;
    // At least one element is needed because the data pointers passed below are read as single
    // values, that is, element 0.
    auto* translation = listOfAtLeast(vectorLists, args[4], 1);
    auto* rotation = translation ? listOfAtLeast(eulerLists, args[6], 1) : nullptr;
    auto* scale = rotation ? listOfAtLeast(vectorLists, args[9], 1) : nullptr;
    AllocationFlags f;
    if (scale == nullptr || !f.parse(args)) return nullptr;
    // Both are filled in by the allocating call through their addresses. They are declared outside
    // the lambda, which captures by reference, so that runTransformer can use them afterwards.
    matrix_builder::MatrixBuilderFunction* function = nullptr;
    void* settings = nullptr;
    allocateWith(f.fail, [&] {
        fromSingleValues(&function, &settings, translation->data, f.lta, rotation->data, f.lra, f.lrp,
                         scale->data, f.lsa, f.lsp);
    });
    return runTransformer(call, function, settings);
}

// builderFromRawListStubs(sources, translations, rotations, scales, translationView,
//     localTranslationAxis, rotationView, localRotationAxis, localRotationPivot, scaleView,
//     localScaleAxis, localScalePivot, failAllocation)
PyObject* builderFromRawListStubs(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 13, "builderFromRawListStubs(sources, translations, rotations, scales, "
                          "translationView, lta, rotationView, lra, lrp, scaleView, lsa, lsp, "
                          "failAllocation)"))
        return nullptr;
    CallOffsets call;
    if (!call.parse(args)) return nullptr;
    using View = rawlist_stub::RawListStubObject;
    // The views are passed as whole objects, not as pointers to an element. The arguments keep
    // them alive until runTransformer has made its calls and freed the settings.
    auto* translations = expect<View>(args[4], rawListStubType);
    auto* rotations = translations ? expect<View>(args[6], rawListStubType) : nullptr;
    auto* scales = rotations ? expect<View>(args[9], rawListStubType) : nullptr;
    AllocationFlags f;
    if (scales == nullptr || !f.parse(args)) return nullptr;
    matrix_builder::MatrixBuilderFunction* function = nullptr;
    void* settings = nullptr;
    allocateWith(f.fail, [&] {
        fromRawListStubs(&function, &settings, translations, f.lta, rotations, f.lra, f.lrp, scales,
                         f.lsa, f.lsp);
    });
    return runTransformer(call, function, settings);
}

// Only listMathDistanceSum takes a single object; the others are fastcall functions that check
// their own argument count.
const PyMethodDef methods[] = {
    {"listMathDistanceSum", kv::method<distanceSumCall>(), METH_O, nullptr},
    {"listMathMix", kv::method<mixCall>(), METH_FASTCALL, nullptr},
    {"listMathReduce", kv::method<reduceCall>(), METH_FASTCALL, nullptr},
    {"listMathTransform", kv::method<transformCall>(), METH_FASTCALL, nullptr},
    {"orientationMatrixToEuler", kv::method<matrixToEulerCall>(), METH_FASTCALL, nullptr},
    {"builderFromSingleValues", kv::method<builderFromSingleValues>(), METH_FASTCALL, nullptr},
    {"builderFromRawListStubs", kv::method<builderFromRawListStubs>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Built during static initialisation, after the table above it, and passes on this section's name,
// functions and bind.
Register section({"math algorithms", methods, bind});

}  // namespace
}  // namespace kvtest
