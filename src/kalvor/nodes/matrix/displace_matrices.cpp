// kalvor.nodes.matrix.displace_matrices: the arguments, the views, the evaluator and the messages
// go through Python; the displacement is one native loop with one evaluator call, three view
// lookups and one transformer call per matrix.
#include "kalvor/nodes/matrix/displace_matrices.hpp"

#include "kalvor/algorithms/matrix_builder.hpp"
#include "kalvor/data_structures/falloffs/evaluation.hpp"
#include "kalvor/data_structures/list_stubs/rawlist_stub.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/nodes/vectorization.hpp"
#include "kit/kit.hpp"

namespace kalvor::displace_matrices {
namespace {

using core_lists::Matrix4x4List;
using evaluation::FalloffEvaluatorObject;
using matrix_builder::MatrixBuilderFunction;
using rawlist_stub::RawListStubObject;

// Moves, turns and scales each matrix of a list by amounts that a falloff weakens or strengthens
// per matrix. startUp binds the foreign types and functions held in the globals here before the
// node class is published, and the methods use them without testing for null. An execution wraps
// the three amounts in views, makes the output and the evaluator, reads the node's modes into
// flags, builds a transformer from views and flags, then loops. Several of these steps can run
// Python code, so the matrix count read at the start is compared again before the loop and inside
// it.
core_lists::ListClass<Vector3> vectorLists;
core_lists::ListClass<Euler3> eulerLists;
core_lists::ListClass<Matrix4> matrixLists;
PyTypeObject* rawListStubType = nullptr;
const rawlist_stub::RawListStubTable* rawListStubTable = nullptr;
PyTypeObject* evaluatorType = nullptr;
// The first function hands back a function pointer and a settings block, and the second takes that
// same pair back. Transformer is the one place that calls either.
matrix_builder::AllocateFromRawListStubs* allocateMatrixTransformerFromRawListStubs = nullptr;
matrix_builder::FreeMatrixTransformer* freeMatrixTransformer = nullptr;

// The first string of each tuple is the identifier the mode properties hold. readFlags compares it
// with the constant local, and the property defaults in startUp name it too, so a renamed
// identifier has to change in all of these places.
PyObject* makeLocalGlobalItems() {
    return Py_BuildValue("[(ssssi)(ssssi)]", "LOCAL", "Local", "", "NONE", 0, "GLOBAL", "Global", "",
                         "NONE", 1);
}

kv::Constant localGlobalItems{makeLocalGlobalItems};
kv::Constant translationModeName{kv::intern<"translationMode">};
kv::Constant rotationModeName{kv::intern<"rotationMode">};
kv::Constant scaleModeName{kv::intern<"scaleMode">};
kv::Constant rotationPivotName{kv::intern<"originAsRotationPivot">};
kv::Constant scalePivotName{kv::intern<"originAsScalePivot">};
kv::Constant useTranslationListName{kv::intern<"useTranslationList">};
kv::Constant useRotationListName{kv::intern<"useRotationList">};
kv::Constant useScaleListName{kv::intern<"useScaleList">};
kv::Constant createName{kv::intern<"create">};
kv::Constant inputsName{kv::intern<"inputs">};
kv::Constant inputName{kv::intern<"input">};
kv::Constant newSocketEffectName{kv::intern<"newSocketEffect">};
kv::Constant transformationMatrix{kv::intern<"Transformation Matrix">};
kv::Constant local{kv::intern<"LOCAL">};
kv::Constant noMessage{kv::intern<"">};
kv::Constant notEvaluable{kv::intern<"Falloff cannot be evaluated for matrices">};
kv::Constant zeros{[] { return Py_BuildValue("(iii)", 0, 0, 0); }};
kv::Constant ones{[] { return Py_BuildValue("(iii)", 1, 1, 1); }};

// ---- sockets and panels

// effect.input(node, property, node.inputs[index]) for the three amounts.
bool addSocketEffect(PyObject* node) {
    kv::Ref effect = kv::Ref::steal(PyObject_CallNoArgs(vectorization::effectClass.get()));
    kv::Ref inputs = kv::Ref::steal(PyObject_GetAttr(node, inputsName.get()));
    if (!effect || !inputs) return false;
    // The order must match the sockets that pyCreate makes: translation, rotation, scale.
    const kv::Constant* properties[] = {&useTranslationListName, &useRotationListName, &useScaleListName};
    for (Py_ssize_t k = 0; k < 3; ++k) {
        // Inputs 0 and 1 are the matrices and the falloff, so k = 0, 1, 2 picks inputs 2, 3 and 4.
        // A socket inserted before the amounts in pyCreate would shift these and tie the
        // properties to the wrong sockets.
        kv::Ref socket = kv::Ref::steal(PySequence_GetItem(inputs.get(), 2 + k));
        if (!socket || !kv::Ref::steal(PyObject_CallMethodObjArgs(effect.get(), inputName.get(), node,
                                                                   properties[k]->get(), socket.get(),
                                                                   nullptr)))
            return false;
    }
    return static_cast<bool>(
        kv::Ref::steal(PyObject_CallMethodOneArg(node, newSocketEffectName.get(), effect.get())));
}

// Each read depends on the one before, so no further attribute is fetched while an exception is
// pending, and a null useScales stands for a failure in any of the three.
PyObject* pyCreate(PyObject* node, PyObject*) {
    kv::Ref useTranslations = kv::Ref::steal(PyObject_GetAttr(node, useTranslationListName.get()));
    kv::Ref useRotations = useTranslations ? kv::Ref::steal(PyObject_GetAttr(node, useRotationListName.get()))
                                           : kv::Ref();
    kv::Ref useScales =
        useRotations ? kv::Ref::steal(PyObject_GetAttr(node, useScaleListName.get())) : kv::Ref();
    // The chain stops at the first call that fails and leaves its exception for the caller.
    // addSocketEffect has to come last among the inputs because it looks the sockets up by
    // position.
    if (!useScales || !kv::newInput(node, "Matrix List", "Matrices", "inMatrices") ||
        !kv::newInput(node, "Falloff", "Falloff", "falloff", {{"value", 1}}) ||
        !kv::newInputGroup(node, useTranslations.get(), {"Vector", "Translation", "translation"},
                           {"Vector List", "Translations", "translations"}) ||
        !kv::newInputGroup(node, useRotations.get(), {"Euler", "Rotation", "rotation"},
                           {"Euler List", "Rotations", "rotations"}) ||
        !kv::newInputGroup(node, useScales.get(),
                           {"Vector", "Scale", "scale", {{"value", kv::NodeValue::triple(1, 1, 1)}}},
                           {"Vector List", "Scales", "scales"}) ||
        !kv::newOutput(node, "Matrix List", "Matrices", "outMatrices") || !addSocketEffect(node))
        return nullptr;
    return kv::newNone();
}

PyObject* pyDraw(PyObject* node, PyObject* layout) {
    return kv::drawErrorLabel(node, layout) ? kv::newNone() : nullptr;
}

// One row of the advanced panel: a label, the mode's buttons and, when given, the pivot toggle.
bool drawModeRow(PyObject* column, PyObject* node, const char* label, const kv::Constant& mode,
                 const kv::Constant* pivot) {
    kv::Ref row = kv::subLayout(column, "row", {{"align", true}});
    if (!row || !kv::callMethod(row.get(), "label", {}, {{"text", label}}) ||
        !kv::drawProperty(row.get(), node, mode.get(), {{"expand", true}}))
        return false;
    // The translation row passes no pivot, as a plain move has no centre to turn or scale about,
    // so it ends after the mode buttons.
    if (pivot == nullptr) return true;
    return kv::drawProperty(row.get(), node, pivot->get(), {{"icon", "MANIPUL"}, {"text", ""}});
}

// The rows appear in the order of the calls. A failed row skips those after it and its exception
// is passed on.
PyObject* pyDrawAdvanced(PyObject* node, PyObject* layout) {
    kv::Ref column = kv::subLayout(layout, "column", {{"align", false}});
    if (!column ||
        !drawModeRow(column.get(), node, "Translation", translationModeName, nullptr) ||
        !drawModeRow(column.get(), node, "Rotation", rotationModeName, &rotationPivotName) ||
        !drawModeRow(column.get(), node, "Scale", scaleModeName, &scalePivotName))
        return nullptr;
    return kv::newNone();
}

// ---- execution

// The transformer of one execution, released on every path.
class Transformer {
public:
    Transformer() = default;
    // Two copies would hand the same settings block to freeMatrixTransformer twice.
    Transformer(const Transformer&) = delete;
    Transformer& operator=(const Transformer&) = delete;
    ~Transformer() {
        // The flag, not settings_, decides: an object on which allocate never ran frees nothing,
        // while one whose allocation gave null settings still returns its pair.
        if (allocated_) freeMatrixTransformer(function_, settings_);
    }

    // The five flags, in the builder's order; false with MemoryError when it had no room for the
    // block, whose plain copy would pass for a result.
    bool allocate(RawListStubObject* translations, RawListStubObject* rotations,
                  RawListStubObject* scales, const bool (&flags)[5]) {
        // The flags are interleaved with the lists they belong to: flags[0] follows the
        // translations, flags[1] and flags[2] the rotations, flags[3] and flags[4] the scales. All
        // are plain bools, so a swapped pair would compile without complaint.
        allocateMatrixTransformerFromRawListStubs(&function_, &settings_, translations, flags[0], rotations,
                                                  flags[1], flags[2], scales, flags[3], flags[4]);
        allocated_ = true;
        if (settings_ != nullptr) return true;
        PyErr_NoMemory();
        return false;
    }

    // Call only after allocate has returned true; until then function_ is null. The three amounts
    // must already be weighted, as no weight is passed on.
    void operator()(Matrix4* target, Matrix4* source, Vector3* translation, Euler3* rotation,
                    Vector3* scale) const {
        function_(settings_, target, source, translation, rotation, scale);
    }

private:
    MatrixBuilderFunction* function_ = nullptr;
    void* settings_ = nullptr;
    bool allocated_ = false;
};

// translationMode, rotationMode, not originAsRotationPivot, scaleMode, not originAsScalePivot:
// "LOCAL" asks for the matrix's own axes, a world-centre toggle that is off for its own position.
bool readFlags(PyObject* node, bool (&flags)[5]) {
    const kv::Constant* modes[] = {&translationModeName, &rotationModeName, &scaleModeName};
    bool isLocal[3];
    for (int k = 0; k < 3; ++k) {
        kv::Ref mode = kv::Ref::steal(PyObject_GetAttr(node, modes[k]->get()));
        // A missing attribute is folded into the comparison's own error value, -1, so both
        // failures leave through the one test below with their exception set.
        int equal = mode ? PyObject_RichCompareBool(mode.get(), local.get(), Py_EQ) : -1;
        if (equal < 0) return false;
        isLocal[k] = equal != 0;
    }
    bool worldPivot[2];
    const kv::Constant* pivots[] = {&rotationPivotName, &scalePivotName};
    for (int k = 0; k < 2; ++k) {
        kv::Ref toggle = kv::Ref::steal(PyObject_GetAttr(node, pivots[k]->get()));
        if (!toggle || !kv::toTruth(toggle.get(), worldPivot[k])) return false;
    }
    // With the node's defaults, GLOBAL, GLOBAL and LOCAL with both pivot toggles off, the flags
    // become false, false, true, true, true. Note that isLocal[2], the scale mode, lands in
    // flags[3], after the rotation's pivot.
    flags[0] = isLocal[0];
    flags[1] = isLocal[1];
    flags[2] = !worldPivot[0];
    flags[3] = isLocal[2];
    flags[4] = !worldPivot[1];
    return true;
}

// Calls the stub class with the list type, the value from the socket and the fallback element, so
// the same path serves a single amount and a list of them. The result is null with the exception
// set when the class refuses the value. The cast only drops const for the call.
kv::Ref makeView(const PyTypeObject* listType, PyObject* listOrElement, const kv::Constant& defaultElement) {
    return kv::Ref::steal(PyObject_CallFunctionObjArgs(kv::asObject(rawListStubType),
                                                       kv::asObject(const_cast<PyTypeObject*>(listType)),
                                                       listOrElement, defaultElement.get(), nullptr));
}

// The pointer is borrowed: the Ref must outlive every use of it.
RawListStubObject* asView(const kv::Ref& view) { return reinterpret_cast<RawListStubObject*>(view.get()); }

// Creates the evaluator through the class's create, looked up now: None or an evaluator.
kv::Ref evaluatorFor(PyObject* falloff) {
    kv::Ref create = kv::Ref::steal(PyObject_GetAttr(kv::asObject(evaluatorType), createName.get()));
    if (!create) return create;
    kv::Ref result = kv::Ref::steal(
        PyObject_CallFunctionObjArgs(create.get(), falloff, transformationMatrix.get(), nullptr));
    // Three results pass through unchanged: null with its exception, None, and a real evaluator.
    // Anything else is refused here because pyExecute casts the object to FalloffEvaluatorObject
    // without another test.
    if (!result || result.get() == Py_None || PyObject_TypeCheck(result.get(), evaluatorType)) return result;
    kv::raiseCannotConvert(result.get(), evaluatorType);
    return kv::Ref();
}

// The product is formed in double and narrowed once at the end: 2 at weight 0.25 gives 0.5, and
// weight 0 gives no movement.
float weighted(float component, double weight) {
    return kv::narrowToFloat(static_cast<double>(component) * weight);
}

// Blends from 1 rather than from 0, so weight 0 keeps the size instead of collapsing the matrix: a
// scale of 3 gives 1 at weight 0, 2 at weight 0.5 (1.5 + 0.5) and 3 at weight 1.
float weightedScale(float component, double weight) {
    return kv::narrowToFloat(static_cast<double>(component) * weight + (1.0 - weight));
}

// Borrowed pointers to the views pyExecute owns. All three have the same type, so only the field
// tells which element type lies behind: Vector3 for translations and scales, Euler3 for rotations.
struct Views {
    RawListStubObject* translations;
    RawListStubObject* rotations;
    RawListStubObject* scales;
};

// E must be the element type of the list class given to makeView, since the table returns an
// untyped pointer. The element is copied out at once, so no pointer into a list is kept across the
// next evaluator call.
template <class E>
E element(RawListStubObject* view, Py_ssize_t index) {
    return *static_cast<const E*>(view->table()->get(view, index));
}

// Serves both length tests in pyExecute: the one ahead of the loop and the one displace reports by
// returning false, which sets no exception itself.
PyObject* raiseResized() {
    return kv::raise(PyExc_RuntimeError, "inMatrices changed size during the execution");
}

// The evaluator may run Python code that resizes any of the lists. It gets a copy of the matrix, so
// nothing it does can leave it reading a freed buffer; after it returns, inMatrices must still
// hold n matrices, and the views read their lists where they now lie.
bool displace(Matrix4x4List* sources, Matrix4x4List* targets, Py_ssize_t n, const Views& views,
              FalloffEvaluatorObject* evaluator, const Transformer& transform) {
    for (Py_ssize_t i = 0; i < n; ++i) {
        Matrix4 seen = sources->data[i];
        double w = evaluator->table->evaluate(evaluator, &seen, i);
        if (sources->length != n) return false;
        Vector3 t = element<Vector3>(views.translations, i);
        Euler3 r = element<Euler3>(views.rotations, i);
        Vector3 s = element<Vector3>(views.scales, i);
        Vector3 translation{weighted(t.x, w), weighted(t.y, w), weighted(t.z, w)};
        // The order is carried over as it is; only the three angles are weighted.
        Euler3 rotation{weighted(r.x, w), weighted(r.y, w), weighted(r.z, w), r.order};
        Vector3 scale{weightedScale(s.x, w), weightedScale(s.y, w), weightedScale(s.z, w)};
        // The source is read from the list again, not from seen, so anything the evaluator writes
        // into its copy stays out of the result.
        transform(targets->data + i, sources->data + i, &translation, &rotation, &scale);
    }
    return true;
}

// The names stand in the order in which pyExecute unpacks the bound arguments.
constexpr kv::Signature<5> executeSignature{
    "execute", {"inMatrices", "falloff", "translations", "rotations", "scales"}, 5};

PyObject* pyExecute(PyObject* node, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 5> given;
    if (!executeSignature.bind(args, nargs, kwnames, given)) return nullptr;
    auto [matrices, falloff, translations, rotations, scales] = given;
    // The cast below reads the object's fields directly, so the type test must come first.
    if (!matrixLists.check(matrices)) return kv::raiseArgumentType("inMatrices", matrixLists.type, matrices);
    auto* sources = reinterpret_cast<Matrix4x4List*>(matrices);
    // This count fixes the size of the output and the bound of the loop; every later length test
    // compares against it.
    const Py_ssize_t n = sources->length;

    // Each view is made only if the one before succeeded, so testing the last one covers all
    // three.
    kv::Ref translationView = makeView(vectorLists.type, translations, zeros);
    kv::Ref rotationView = translationView ? makeView(eulerLists.type, rotations, zeros) : kv::Ref();
    kv::Ref scaleView = rotationView ? makeView(vectorLists.type, scales, ones) : kv::Ref();
    if (!scaleView) return nullptr;
    kv::Ref output = kv::Ref::steal(reinterpret_cast<PyObject*>(matrixLists.create(n)));
    if (!output) return nullptr;
    kv::Ref evaluator = evaluatorFor(falloff);
    // Clears the message of an earlier execution once the evaluator call has succeeded; the branch
    // for None then sets its own.
    if (!evaluator || !kv::setErrorMessage(node, noMessage.get())) return nullptr;
    // None means the falloff gives no weights for matrices. That is reported on the node rather
    // than raised, and the output is an unchanged copy of the input list.
    if (evaluator.get() == Py_None) {
        if (!kv::setErrorMessage(node, notEvaluable.get())) return nullptr;
        return sources->table()->copy(sources, false);
    }

    bool flags[5];
    if (!readFlags(node, flags)) return nullptr;
    Views views{asView(translationView), asView(rotationView), asView(scaleView)};
    // Declared after the views, so it is destroyed before they are released. Keep this order, as
    // it was built from them.
    Transformer transform;
    if (!transform.allocate(views.translations, views.rotations, views.scales, flags)) return nullptr;
    // Everything since the length was read may have run Python code.
    if (sources->length != n) return raiseResized();
    auto* targets = reinterpret_cast<Matrix4x4List*>(output.get());
    if (!displace(sources, targets, n, views, reinterpret_cast<FalloffEvaluatorObject*>(evaluator.get()),
                  transform))
        return raiseResized();
    return output.release();
}

// create takes only the node, the two draw methods one layout each, and execute positional or
// keyword arguments, which its signature binds. The row of nulls ends the table.
PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<pyDraw>(), METH_O, nullptr},
    {"drawAdvanced", kv::method<pyDrawAdvanced>(), METH_O, nullptr},
    {"execute", kv::method<pyExecute>(), METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<executeSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    // Comes first because the enum items are read further down, for the module attribute and for
    // the three mode properties.
    if (!kv::makeConstants({&localGlobalItems, &translationModeName, &rotationModeName,
                            &scaleModeName, &rotationPivotName, &scalePivotName, &useTranslationListName,
                            &useRotationListName, &useScaleListName, &createName, &inputsName,
                            &inputName, &newSocketEffectName, &transformationMatrix, &local, &noMessage,
                            &notEvaluable, &zeros, &ones}))
        return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling views(rawlist_stub::kModule);
    kv::Sibling evaluators(evaluation::kModule);
    kv::Sibling builder(matrix_builder::kModule);
    if (!vectorLists.bind(coreLists, "Vector3DList") || !eulerLists.bind(coreLists, "EulerList") ||
        !matrixLists.bind(coreLists, "Matrix4x4List") ||
        !kv::bindType<RawListStubObject>(views, "RawListStub", rawListStubType, rawListStubTable) ||
        !kv::bindClass<FalloffEvaluatorObject>(evaluators, "FalloffEvaluator", evaluatorType) ||
        !builder.function("allocateMatrixTransformerFromRawListStubs",
                          allocateMatrixTransformerFromRawListStubs) ||
        !builder.function("freeMatrixTransformer", freeMatrixTransformer))
        return false;
    // Binds the effect class that addSocketEffect instantiates. PyModule_AddObjectRef takes a
    // reference of its own, so the constant keeps the one it holds.
    if (!vectorization::bind() ||
        PyModule_AddObjectRef(module, "localGlobalItems", localGlobalItems.get()) < 0)
        return false;
    // The three list switches update the sockets because pyCreate reads them to choose between a
    // single and a list input; the modes and pivots alter only the calculation. Scale alone
    // defaults to LOCAL.
    return kv::publishNodeClass(
        module,
        {.name = "DisplaceMatricesNode",
         .label = "Displace Matrices",
         .properties = {{"errorMessage", "StringProperty"},
                        {"translationMode", "EnumProperty",
                         {{"name", "Translation Mode"}, {"default", "GLOBAL"},
                          {"items", localGlobalItems.get()}, {"update", kv::NodeValue::propertyChanged()}}},
                        {"rotationMode", "EnumProperty",
                         {{"name", "Rotation Mode"}, {"default", "GLOBAL"},
                          {"items", localGlobalItems.get()}, {"update", kv::NodeValue::propertyChanged()}}},
                        {"scaleMode", "EnumProperty",
                         {{"name", "Scale Mode"}, {"default", "LOCAL"},
                          {"items", localGlobalItems.get()}, {"update", kv::NodeValue::propertyChanged()}}},
                        {"originAsRotationPivot", "BoolProperty",
                         {{"name", "Origin Rotation"}, {"default", false},
                          {"update", kv::NodeValue::propertyChanged()},
                          {"description", "Use world center as rotation pivot"}}},
                        {"originAsScalePivot", "BoolProperty",
                         {{"name", "Origin Scale"}, {"default", false},
                          {"update", kv::NodeValue::propertyChanged()},
                          {"description", "Use world center as scale pivot"}}},
                        {"useTranslationList", "BoolProperty",
                         {{"default", false}, {"update", kv::NodeValue::updateSockets()}}},
                        {"useRotationList", "BoolProperty",
                         {{"default", false}, {"update", kv::NodeValue::updateSockets()}}},
                        {"useScaleList", "BoolProperty",
                         {{"default", false}, {"update", kv::NodeValue::updateSockets()}}}},
         .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::displace_matrices

KV_MODULE(displace_matrices, kalvor::displace_matrices)
