// kalvor.algorithms.matrix_builder: every option is decided when a transformer is allocated, by
// choosing function addresses, so the per-matrix call tests nothing and allocates nothing.
#include "kalvor/algorithms/matrix_builder.hpp"

#include "kalvor/math/matrix.hpp"
#include "kit/kit.hpp"

namespace kalvor::matrix_builder {
namespace {

using SetRotationFunction = void(Matrix4* matrix, Euler3* rotation);
using TranslationFunction = void(Matrix4* target, Matrix4* source, Matrix4* original, Vector3* translation);
using RotationFunction = void(Matrix4* target, Matrix4* source, Euler3* rotation,
                              SetRotationFunction* setRotation);
using ScaleFunction = void(Matrix4* target, Matrix4* source, Vector3* scale);

// The settings block: read-only after allocation; every field is filled, used or not.
struct GenericSettings {
    TranslationFunction* translate;
    RotationFunction* rotate;
    ScaleFunction* scale;
    // Not called by the builder itself: it is handed to rotate, which uses it to fill the offset
    // matrix.
    SetRotationFunction* setRotation;
};

// The options a block is chosen from; they live only during an allocation.
struct MatrixTransformerSettings {
    bool useTranslation, localTranslationAxis;
    // The three axis flags say which angles may differ from zero. onlyRotationOrderXYZ states that
    // the Euler order is 0, the one case in which the setters specialised by axis can be used.
    bool useRotationX, useRotationY, useRotationZ, onlyRotationOrderXYZ;
    // An axis flag picks the side of the multiplication, a pivot flag whether the source's
    // translation is kept. Translation has an axis flag but no pivot flag.
    bool localRotationAxis, localRotationPivot;
    bool useScale, localScaleAxis, localScalePivot;
};

PyTypeObject* rawListStubType = nullptr;
const rawlist_stub::RawListStubTable* rawListStubTable = nullptr;
// These pointers are null until startUp binds them from the matrix module, and the steps below
// call them unchecked.
matrix::MultMatrix4* multMatrix4 = nullptr;
matrix::MultMatrix3Parts* multMatrix3Parts = nullptr;
matrix::SetScaleMatrix* setScaleMatrix = nullptr;
matrix::SetRotation<Matrix4>* setRotationMatrix = nullptr;
// Both arrays are indexed by axis, 0 for X, 1 for Y and 2 for Z. The 3x3 versions serve the
// three-angle setter, the 4x4 versions the setters for one or two angles.
matrix::SetAxisRotation<Matrix3>* axisRotation3[3] = {};  // setRotation{X,Y,Z}Matrix
matrix::SetAxisRotation<Matrix4>* axisRotation4[3] = {};
matrix::Mult3xMatrixReversed* mult3xMatrix_Reversed = nullptr;
matrix::ConvertMatrix3ToMatrix4* convertMatrix3ToMatrix4 = nullptr;
matrix::SetIdentity<Matrix4>* setIdentityMatrix = nullptr;
matrix::TransformVec3* transformVec3AsDirection = nullptr;

// ---- steps

void addTranslation(Matrix4* target, const Vector3& offset) {
    // The translation sits in the fourth column, so matrices act on column vectors and in a
    // product the right factor applies first.
    target->a14 += offset.x;
    target->a24 += offset.y;
    target->a34 += offset.z;
}

void translate_GlobalAxis(Matrix4* target, Matrix4* source, Matrix4*, Vector3* translation) {
    *target = *source;
    // Added after the copy, so the distance is measured along the world axes whatever rotation or
    // scale the source holds.
    addTranslation(target, *translation);
}

// Along the untouched input's own axes, unnormalised: an axis of length 2 doubles the distance.
void translate_LocalAxis(Matrix4* target, Matrix4* source, Matrix4* original, Vector3* translation) {
    Vector3 offset;
    // If the input's X axis is (0, 2, 0), a translation of (3, 0, 0) becomes the offset (0, 6, 0).
    // This runs before target is written, so the axes are still intact when target and original
    // are the same matrix.
    transformVec3AsDirection(&offset, translation, original);
    *target = *source;
    addTranslation(target, offset);
}

// A local axis multiplies on the right (the source's own axes), a global one on the left (the world
// axes); a local pivot keeps the source's translation, so it turns or scales about its own origin.
template <bool LocalAxis, bool LocalPivot>
void applyOffset(Matrix4* target, Matrix4* source, Matrix4* offset) {
    // The last argument follows the source's place: 1 when it is the left factor, 0 when it is the
    // right one. For a source at (5, 0, 0) and a global scale of 2, the full product moves it to
    // (10, 0, 0), while the local pivot leaves it at (5, 0, 0).
    if constexpr (LocalAxis && LocalPivot)
        multMatrix3Parts(target, source, offset, 1);
    else if constexpr (LocalAxis)
        multMatrix4(target, source, offset);
    else if constexpr (LocalPivot)
        multMatrix3Parts(target, offset, source, 0);
    else
        multMatrix4(target, offset, source);
}

// A struct rather than a plain function template, because selectByAxisAndPivot takes the step as a
// template template parameter, and only class or alias templates can be passed that way.
template <bool LocalAxis, bool LocalPivot>
struct ScaleStep {
    static void run(Matrix4* target, Matrix4* source, Vector3* scale) {
        // The offset lives on the stack, which keeps the per-matrix call free of heap allocation.
        Matrix4 s;
        setScaleMatrix(&s, scale);
        applyOffset<LocalAxis, LocalPivot>(target, source, &s);
    }
};

template <bool LocalAxis, bool LocalPivot>
struct RotationStep {
    // The setter arrives as an argument instead of a template parameter. Four instances of run can
    // thus be paired with the nine possible setters, where a template would need 36.
    static void run(Matrix4* target, Matrix4* source, Euler3* rotation, SetRotationFunction* setRotation) {
        Matrix4 r;
        setRotation(&r, rotation);
        applyOffset<LocalAxis, LocalPivot>(target, source, &r);
    }
};

template <template <bool, bool> class Step>
auto selectByAxisAndPivot(bool localAxis, bool localPivot) {
    // Turns two runtime flags into template arguments once, at allocation. A local axis with a
    // global pivot gives Step<true, false>::run, which computes source · offset. The four
    // functions share one signature, so the deduced return type is the same on both lines.
    if (localAxis) return localPivot ? &Step<true, true>::run : &Step<true, false>::run;
    return localPivot ? &Step<false, true>::run : &Step<false, false>::run;
}

// ---- order-0 rotation setters: Rz·Ry·Rx without the factors of the angles left out

float angle(const Euler3* rotation, int axis) {
    return axis == 0 ? rotation->x : axis == 1 ? rotation->y : rotation->z;
}

void setRotationMatrix_XYZ(Matrix4* m, Euler3* rotation) {
    Matrix3 x, y, z, product;
    axisRotation3[0](&x, rotation->x);
    axisRotation3[1](&y, rotation->y);
    axisRotation3[2](&z, rotation->z);
    // The arguments go in as X, Y, Z and the product comes out as Rz·Ry·Rx, so X is applied first.
    // Swapping them would give a different Euler order.
    mult3xMatrix_Reversed(&product, &x, &y, &z);
    convertMatrix3ToMatrix4(m, &product);
}

// m = R(Second) · R(First)
template <int First, int Second>
void setRotationMatrix_Pair(Matrix4* m, Euler3* rotation) {
    Matrix4 first, second;
    axisRotation4[First](&first, angle(rotation, First));
    axisRotation4[Second](&second, angle(rotation, Second));
    // The later rotation stands on the left. Pair<1, 2> yields Rz·Ry, which equals the full
    // product when the X angle is 0, since Rx is then the identity.
    multMatrix4(m, &second, &first);
}

template <int Axis>
void setRotationMatrix_Single(Matrix4* m, Euler3* rotation) {
    axisRotation4[Axis](m, angle(rotation, Axis));
}

// Chosen only when the order is 0 and no axis is used. selectTransformFunction then leaves out the
// rotation step as well, so this entry just keeps the block complete.
void setRotationMatrix_None(Matrix4* m, Euler3*) { setIdentityMatrix(m); }

// ---- the builders: scale, then rotate, then translate; each step reads what the one before wrote

template <bool Scale, bool Rotate, bool Translate>
void matrixBuilder(void* settings, Matrix4* target, Matrix4* source, [[maybe_unused]] Vector3* translation,
                   [[maybe_unused]] Euler3* rotation, [[maybe_unused]] Vector3* scale) {
    // This variant must not touch settings: it is also handed out with a null block when the
    // allocation fails.
    if constexpr (!Scale && !Rotate && !Translate) {
        *target = *source;
    } else {
        // From here on settings must be a block filled by allocateMatrixTransformer. The vector of
        // a step that is switched off is not read.
        auto* steps = static_cast<const GenericSettings*>(settings);
        [[maybe_unused]] Matrix4 scaled, rotated;
        Matrix4* current = source;
        if constexpr (Scale) {
            // The last active step writes straight into target, earlier ones into a temporary.
            // With all three active the path is source, scaled, rotated, target; with scale and
            // translation only, it is source, scaled, target.
            Matrix4* out = Rotate || Translate ? &scaled : target;
            steps->scale(out, current, scale);
            current = out;
        }
        if constexpr (Rotate) {
            Matrix4* out = Translate ? &rotated : target;
            steps->rotate(out, current, rotation, steps->setRotation);
            current = out;
        }
        // The untouched source goes along as the original, so a local translation follows the
        // input's own axes and not those that the scale and rotation steps have just changed.
        if constexpr (Translate) steps->translate(target, current, source, translation);
    }
}

constexpr MatrixBuilderFunction* matrixBuilder_None = matrixBuilder<false, false, false>;

MatrixBuilderFunction* selectTransformFunction(const MatrixTransformerSettings& o) {
    static constexpr MatrixBuilderFunction* byUse[8] = {
        matrixBuilder_None,                  matrixBuilder<false, false, true>,  // Translate
        matrixBuilder<false, true, false>,   matrixBuilder<false, true, true>,   // Rotate, TranslateRotate
        matrixBuilder<true, false, false>,   matrixBuilder<true, false, true>,   // Scale, TranslateScale
        matrixBuilder<true, true, false>,    matrixBuilder<true, true, true>,    // RotateScale, all three
    };
    bool useRotation = o.useRotationX || o.useRotationY || o.useRotationZ;
    // The index is a bit pattern: scale counts 4, rotation 2, translation 1. Scale with
    // translation gives 5, the entry matrixBuilder<true, false, true>. The table order has to
    // match these weights.
    return byUse[o.useScale * 4 + useRotation * 2 + o.useTranslation];
}

SetRotationFunction* selectSetRotationFunction(const MatrixTransformerSettings& o) {
    static constexpr SetRotationFunction* byAxes[8] = {
        setRotationMatrix_None,         setRotationMatrix_Single<2>,    // -, Z
        setRotationMatrix_Single<1>,    setRotationMatrix_Pair<1, 2>,   // Y, YZ
        setRotationMatrix_Single<0>,    setRotationMatrix_Pair<0, 2>,   // X, XZ
        setRotationMatrix_Pair<0, 1>,   setRotationMatrix_XYZ,          // XY, XYZ
    };
    // setRotationMatrix is a pointer variable whose current value is copied into the block, so
    // startUp must have bound it before a transformer is allocated.
    if (!o.onlyRotationOrderXYZ) return setRotationMatrix;  // the general one, honouring the order
    // X counts 4, Y 2 and Z 1. Angles on X and Z give 5, which is Pair<0, 2> and computes Rz·Rx.
    return byAxes[o.useRotationX * 4 + o.useRotationY * 2 + o.useRotationZ];
}

void allocateMatrixTransformer(MatrixBuilderFunction** outFunction, void** outSettings,
                               const MatrixTransformerSettings& o) {
    // The block belongs to the caller, who gives it back through freeMatrixTransformer.
    // PyMem_Malloc requires the GIL to be held, and so does the matching PyMem_Free.
    auto* block = static_cast<GenericSettings*>(PyMem_Malloc(sizeof(GenericSettings)));
    if (block == nullptr) {
        // No error channel: report it, and hand out the copy, which never reads the block.
        PyErr_NoMemory();
        kv::reportUnraisable(kv::qualified<kModule, "allocateMatrixTransformer">);
        *outFunction = matrixBuilder_None;
        *outSettings = nullptr;
        // The caller still receives a callable function, which returns each source unchanged, and
        // the null settings can be passed to freeMatrixTransformer as usual.
        return;
    }
    block->translate = o.localTranslationAxis ? translate_LocalAxis : translate_GlobalAxis;
    block->rotate = selectByAxisAndPivot<RotationStep>(o.localRotationAxis, o.localRotationPivot);
    block->scale = selectByAxisAndPivot<ScaleStep>(o.localScaleAxis, o.localScalePivot);
    block->setRotation = selectSetRotationFunction(o);
    *outFunction = selectTransformFunction(o);
    *outSettings = block;
}

// Plain single-precision comparisons: -0 counts as zero, a NaN component as used.
void allocateMatrixTransformerFromSingleValues(MatrixBuilderFunction** outFunction, void** outSettings,
                                               Vector3* translation, int localTranslationAxis,
                                               Euler3* rotation, int localRotationAxis,
                                               int localRotationPivot, Vector3* scale,
                                               int localScaleAxis, int localScalePivot) {
    // The values are looked at only here, to decide which steps exist. A transformer allocated
    // with rotation (0, 0, 0.5) gets the Z-only setter when the order is 0, so a later call with a
    // nonzero X angle would have that angle ignored. Values that were neutral at allocation must
    // stay neutral in the calls.
    MatrixTransformerSettings o{};
    o.useTranslation = !(translation->x == 0 && translation->y == 0 && translation->z == 0);
    o.localTranslationAxis = localTranslationAxis != 0;
    o.useRotationX = rotation->x != 0;
    o.useRotationY = rotation->y != 0;
    o.useRotationZ = rotation->z != 0;
    // Read once as well: a block chosen for order 0 does not look at the order again.
    o.onlyRotationOrderXYZ = rotation->order == 0;
    o.localRotationAxis = localRotationAxis != 0;
    o.localRotationPivot = localRotationPivot != 0;
    // The neutral scale is 1 on each axis; one differing component is enough to bring in the full
    // scale step.
    o.useScale = !(scale->x == 1 && scale->y == 1 && scale->z == 1);
    o.localScaleAxis = localScaleAxis != 0;
    o.localScalePivot = localScalePivot != 0;
    allocateMatrixTransformer(outFunction, outSettings, o);
}

void allocateMatrixTransformerFromRawListStubs(MatrixBuilderFunction** outFunction, void** outSettings,
                                               RawListStubObject*, int localTranslationAxis,
                                               RawListStubObject*, int localRotationAxis,
                                               int localRotationPivot, RawListStubObject*,
                                               int localScaleAxis, int localScalePivot) {
    MatrixTransformerSettings o{};
    // The lists are not inspected, and their elements may differ from one another, so no step can
    // be left out. The index in selectTransformFunction is 7, the builder with all three steps.
    o.useTranslation = o.useRotationX = o.useRotationY = o.useRotationZ = o.useScale = true;
    // Forces the general setter, which reads the order from each rotation it is given. The three
    // axis flags then only matter for keeping the rotation step.
    o.onlyRotationOrderXYZ = false;
    o.localTranslationAxis = localTranslationAxis != 0;
    o.localRotationAxis = localRotationAxis != 0;
    o.localRotationPivot = localRotationPivot != 0;
    o.localScaleAxis = localScaleAxis != 0;
    o.localScalePivot = localScalePivot != 0;
    allocateMatrixTransformer(outFunction, outSettings, o);
}

// Only the block is released, since the function is static code. PyMem_Free accepts the null
// settings of a failed allocation.
void freeMatrixTransformer(MatrixBuilderFunction*, void* settings) { PyMem_Free(settings); }

bool startUp(PyObject* module) {
    kv::Exports exports(module);
    bool published =
        exports.function<AllocateFromSingleValues>("allocateMatrixTransformerFromSingleValues",
                                                   allocateMatrixTransformerFromSingleValues) &&
        exports.function<AllocateFromRawListStubs>("allocateMatrixTransformerFromRawListStubs",
                                                   allocateMatrixTransformerFromRawListStubs) &&
        exports.function<FreeMatrixTransformer>("freeMatrixTransformer", freeMatrixTransformer);
    if (!published) return false;
    kv::Sibling rawListStub(rawlist_stub::kModule);
    kv::Sibling m(matrix::kModule);
    // The X, Y and Z names are each looked up twice, once for Matrix3 and once for Matrix4, so the
    // pointer's type has to tell the two functions apart. The chain stops at the first name that
    // cannot be bound and startUp then returns false.
    return kv::bindType<RawListStubObject>(rawListStub, "RawListStub", rawListStubType, rawListStubTable) &&
           m.function("multMatrix4", multMatrix4) && m.function("multMatrix3Parts", multMatrix3Parts) &&
           m.function("setScaleMatrix", setScaleMatrix) &&
           m.function("setRotationMatrix", setRotationMatrix) &&
           m.function("setRotationXMatrix", axisRotation3[0]) &&
           m.function("setRotationYMatrix", axisRotation3[1]) &&
           m.function("setRotationZMatrix", axisRotation3[2]) &&
           m.function("setRotationXMatrix", axisRotation4[0]) &&
           m.function("setRotationYMatrix", axisRotation4[1]) &&
           m.function("setRotationZMatrix", axisRotation4[2]) &&
           m.function("mult3xMatrix_Reversed", mult3xMatrix_Reversed) &&
           m.function("convertMatrix3ToMatrix4", convertMatrix3ToMatrix4) &&
           m.function("setIdentityMatrix", setIdentityMatrix) &&
           m.function("transformVec3AsDirection", transformVec3AsDirection);
}

}  // namespace
}  // namespace kalvor::matrix_builder

KV_MODULE(matrix_builder, kalvor::matrix_builder)
