// kalvor.nodes.vector.displace_vectors: the arguments, the evaluator and the messages go through
// Python; the displacement is one native loop with one call of the evaluator per element.
#include "kalvor/nodes/vector/displace_vectors.hpp"

#include "kalvor/data_structures/falloffs/evaluation.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/math/conversion.hpp"
#include "kalvor/nodes/vectorization.hpp"
#include "kit/kit.hpp"

namespace kalvor::displace_vectors {
namespace {

using core_lists::Vector3DList;
using evaluation::FalloffEvaluatorObject;

// Adds to each vector of a list an offset scaled by a falloff's influence, changing the list in
// place and handing the same object back. pyGetExecutionFunctionName picks one of two execute
// functions by useOffsetList, the flag that also decides the third socket in pyCreate. Both
// functions get their evaluator through evaluatorFor and run the displace template, which sees the
// offsets only through reaches and at. Unequal lengths and a None evaluator become a message on
// the node instead of an exception, and the vectors then stay as they were. startUp fills the
// bindings and names here before the class is published, and the methods rely on them.
core_lists::ListClass<Vector3> vectorLists;
PyTypeObject* evaluatorType = nullptr;
conversion::Setter<Vector3>* setVector3 = nullptr;

kv::Constant useOffsetListName{kv::intern<"useOffsetList">};
kv::Constant clampFalloffName{kv::intern<"clampFalloff">};
kv::Constant getFalloffEvaluatorName{kv::intern<"getFalloffEvaluator">};
kv::Constant createName{kv::intern<"create">};
kv::Constant inputsName{kv::intern<"inputs">};
kv::Constant inputName{kv::intern<"input">};
kv::Constant newSocketEffectName{kv::intern<"newSocketEffect">};
kv::Constant location{kv::intern<"Location">};
kv::Constant noMessage{kv::intern<"">};
kv::Constant differentLengths{kv::intern<"Vector lists have different lengths">};
kv::Constant notEvaluable{kv::intern<"Falloff cannot be evaluated for vectors">};
kv::Constant offsetListFunction{kv::intern<"execute_OffsetList">};
kv::Constant sameOffsetFunction{kv::intern<"execute_SameOffset">};

bool usesOffsetList(PyObject* node, bool& out) {
    kv::Ref flag = kv::Ref::steal(PyObject_GetAttr(node, useOffsetListName.get()));
    return flag && kv::toTruth(flag.get(), out);
}

// Through the node's own getFalloffEvaluator, so a subclass's is honoured; None or an evaluator.
kv::Ref evaluatorFor(PyObject* node, PyObject* falloff) {
    // Three results leave this function: null with the error set when the call failed, None, or an
    // instance of evaluatorType. Any other object is turned into a conversion error here, because
    // displace later calls through the evaluator's table with no check of its own.
    kv::Ref result =
        kv::Ref::steal(PyObject_CallMethodOneArg(node, getFalloffEvaluatorName.get(), falloff));
    if (!result || result.get() == Py_None || PyObject_TypeCheck(result.get(), evaluatorType))
        return result;
    kv::raiseCannotConvert(result.get(), evaluatorType);
    return kv::Ref();
}

// One offset per element, read where it lies at the moment it is used.
struct ListOffsets {
    // Borrowed from the call's arguments, which outlive the loop. The list object is kept and not
    // its data pointer, since a resize may move the buffer.
    Vector3DList* list;
    bool reaches(Py_ssize_t i) const { return i < list->length; }
    Vector3 at(Py_ssize_t i) const { return list->data[i]; }
};

// The counterpart of ListOffsets for one shared offset: reaches is true for every index, so the
// vector list alone bounds the loop. The value is a copy, out of reach of any code the evaluator
// runs.
struct SameOffset {
    Vector3 value;
    bool reaches(Py_ssize_t) const { return true; }
    Vector3 at(Py_ssize_t) const { return value; }
};

// The sum is formed in double and narrowed once at the end. Component 1, offset 2 and influence
// 0.25 give 1.5; a negative influence moves the component against the offset.
float moved(float component, float offset, double influence) {
    return kv::narrowToFloat(static_cast<double>(offset) * influence + static_cast<double>(component));
}

// The evaluator may run Python code (a falloff over a Python curve) that resizes either list, so
// both are read afresh after each call and the loop ends at the shorter live list; elements
// appended meanwhile are not displaced. The evaluator sees a copy of the element, so nothing it
// does to the list can leave it reading a freed buffer.
template <class Offsets>
void displace(Vector3DList* vectors, const Offsets& offsets, FalloffEvaluatorObject* evaluator) {
    Py_ssize_t length = vectors->length;
    // Both limits are needed: the saved length stops a growing list from prolonging the loop, the
    // live one stops at a shrunken end. If a list of 5 is cut to 3 during the call for i = 1,
    // elements 1 and 2 are still displaced and the loop ends at i = 3.
    for (Py_ssize_t i = 0; i < length && i < vectors->length && offsets.reaches(i); ++i) {
        Vector3 position = vectors->data[i];
        double influence = evaluator->table->evaluate(evaluator, &position, i);
        // The loop's own test was made before the evaluator ran and may no longer hold, so the
        // index is tested again before either buffer is touched.
        if (i >= vectors->length || !offsets.reaches(i)) break;
        Vector3 offset = offsets.at(i);  // before the write: the lists may be one
        // Taken only after the evaluator has returned; a reference from before the call could
        // point into a buffer that a resize has released.
        Vector3& target = vectors->data[i];
        // When the same list is given as vectors and offsets, the element (2, 4, 0) at influence
        // 0.5 becomes (3, 6, 0).
        target = {moved(target.x, offset.x, influence), moved(target.y, offset.y, influence),
                  moved(target.z, offset.z, influence)};
    }
}

// An unchecked cast, valid only after evaluatorFor has succeeded and None has been ruled out. The
// pointer is borrowed, so the Ref must live until displace returns.
FalloffEvaluatorObject* asEvaluator(const kv::Ref& evaluator) {
    return reinterpret_cast<FalloffEvaluatorObject*>(evaluator.get());
}

constexpr kv::Signature<3> offsetListSignature{"execute_OffsetList", {"vectors", "falloff", "offsets"}, 3};
constexpr kv::Signature<3> sameOffsetSignature{"execute_SameOffset", {"vectors", "falloff", "offset"}, 3};

PyObject* pyExecute_OffsetList(PyObject* node, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    if (!offsetListSignature.bind(args, nargs, kwnames, given)) return nullptr;
    Vector3DList* vectors = vectorLists.argument(given[0], "vectors");
    // A failed check of vectors leaves offsets null as well, so the single test below covers both
    // arguments, and the error set is that of the first wrong one.
    Vector3DList* offsets = vectors ? vectorLists.argument(given[2], "offsets") : nullptr;
    if (offsets == nullptr) return nullptr;
    kv::Ref evaluator = evaluatorFor(node, given[1]);
    // Whatever message an earlier run left is overwritten before the cases below are decided, so
    // it does not outlast the inputs that caused it.
    if (!evaluator || !kv::setErrorMessage(node, noMessage.get())) return nullptr;
    // Compared only after getFalloffEvaluator has run, since an override could resize a list.
    // Lists of 3 and 4 give the message and no displacement; unequal lengths are reported ahead of
    // a None evaluator, and two empty lists go through with nothing to do.
    if (vectors->length != offsets->length) {
        if (!kv::setErrorMessage(node, differentLengths.get())) return nullptr;
    } else if (evaluator.get() == Py_None) {
        if (!kv::setErrorMessage(node, notEvaluable.get())) return nullptr;
    } else {
        displace(vectors, ListOffsets{offsets}, asEvaluator(evaluator));
    }
    // A new reference to the list that came in, also when only a message was set, so the caller
    // gets a list in each case that does not raise.
    return Py_NewRef(given[0]);
}

PyObject* pyExecute_SameOffset(PyObject* node, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    if (!sameOffsetSignature.bind(args, nargs, kwnames, given)) return nullptr;
    Vector3DList* vectors = vectorLists.argument(given[0], "vectors");
    if (vectors == nullptr) return nullptr;
    kv::Ref evaluator = evaluatorFor(node, given[1]);
    if (!evaluator || !kv::setErrorMessage(node, noMessage.get())) return nullptr;
    // Decided before the offset is converted, so with a None evaluator even an unusable offset
    // gives the message and not an exception.
    if (evaluator.get() == Py_None) {
        if (!kv::setErrorMessage(node, notEvaluable.get())) return nullptr;
        return Py_NewRef(given[0]);
    }
    SameOffset offset{};
    // The setter writes the vector through the pointer; the object it returns is held only to tell
    // success from failure and to be released.
    kv::Ref converted = kv::Ref::steal(setVector3(&offset.value, given[2]));
    if (!converted) return nullptr;
    displace(vectors, offset, asEvaluator(evaluator));
    return Py_NewRef(given[0]);
}

constexpr kv::Signature<1> evaluatorSignature{"getFalloffEvaluator", {"falloff"}, 1};

// FalloffEvaluator.create(falloff, "Location", self.clampFalloff), create looked up at each call.
PyObject* pyGetFalloffEvaluator(PyObject* node, PyObject* const* args, Py_ssize_t nargs,
                                PyObject* kwnames) {
    std::array<PyObject*, 1> given;
    if (!evaluatorSignature.bind(args, nargs, kwnames, given)) return nullptr;
    kv::Ref create = kv::Ref::steal(PyObject_GetAttr(kv::asObject(evaluatorType), createName.get()));
    if (!create) return nullptr;
    kv::Ref clamp = kv::Ref::steal(PyObject_GetAttr(node, clampFalloffName.get()));
    if (!clamp) return nullptr;
    // The result goes back without a type check, which evaluatorFor makes for this method and for
    // an override alike. The closing nullptr ends the argument list.
    return PyObject_CallFunctionObjArgs(create.get(), given[0], location.get(), clamp.get(), nullptr);
}

// The two names must match entries of nodeMethods. The third parameter of the function named,
// offsets or offset, is also the identifier of the socket that pyCreate makes for the same flag
// value.
PyObject* pyGetExecutionFunctionName(PyObject* node, PyObject*) {
    bool list;
    if (!usesOffsetList(node, list)) return nullptr;
    return Py_NewRef(list ? offsetListFunction.get() : sameOffsetFunction.get());
}

// The effect watches the third input; it is set up once all sockets exist.
bool addSocketEffect(PyObject* node) {
    kv::Ref effect = kv::Ref::steal(PyObject_CallNoArgs(vectorization::effectClass.get()));
    if (!effect) return false;
    kv::Ref inputs = kv::Ref::steal(PyObject_GetAttr(node, inputsName.get()));
    // Index 2 is the offset socket, after vectors at 0 and falloff at 1; a change of the input
    // order in pyCreate has to be followed here. If the inputs could not be read, the empty Ref
    // carries that failure to the test below.
    kv::Ref third = inputs ? kv::Ref::steal(PySequence_GetItem(inputs.get(), 2)) : kv::Ref();
    if (!third) return false;
    kv::Ref watched = kv::Ref::steal(PyObject_CallMethodObjArgs(
        effect.get(), inputName.get(), node, useOffsetListName.get(), third.get(), nullptr));
    if (!watched) return false;
    return static_cast<bool>(
        kv::Ref::steal(PyObject_CallMethodOneArg(node, newSocketEffectName.get(), effect.get())));
}

PyObject* pyCreate(PyObject* node, PyObject*) {
    kv::Ref useList = kv::Ref::steal(PyObject_GetAttr(node, useOffsetListName.get()));
    // The chain fixes the order of the sockets and stops at the first failure. The vectors input
    // is marked as modified because execution writes into the list it receives.
    if (!useList ||
        !kv::newInput(node, "Vector List", "Vector List", "vectors", {{"dataIsModified", true}}) ||
        !kv::newInput(node, "Falloff", "Falloff", "falloff") ||
        !kv::newInputGroup(node, useList.get(),
                           {"Vector", "Offset", "offset", {{"value", kv::NodeValue::triple(0, 0, 1)}}},
                           {"Vector List", "Offset List", "offsets"}) ||
        !kv::newOutput(node, "Vector List", "Vector List", "vectors") || !addSocketEffect(node))
        return nullptr;
    return kv::newNone();
}

PyObject* pyDraw(PyObject* node, PyObject* layout) {
    return kv::drawErrorLabel(node, layout) ? kv::newNone() : nullptr;
}

PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate>(), METH_NOARGS, nullptr},
    {"draw", kv::method<pyDraw>(), METH_O, nullptr},
    {"getExecutionFunctionName", kv::method<pyGetExecutionFunctionName>(), METH_NOARGS, nullptr},
    {"getFalloffEvaluator", kv::method<pyGetFalloffEvaluator>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<evaluatorSignature>},
    {"execute_OffsetList", kv::method<pyExecute_OffsetList>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<offsetListSignature>},
    {"execute_SameOffset", kv::method<pyExecute_SameOffset>(), METH_FASTCALL | METH_KEYWORDS,
     kv::methodDoc<sameOffsetSignature>},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    // A constant added above has to be listed here too, as the methods read them through get()
    // without making them.
    if (!kv::makeConstants({&useOffsetListName, &clampFalloffName,
                            &getFalloffEvaluatorName, &createName, &inputsName, &inputName,
                            &newSocketEffectName, &location, &noMessage, &differentLengths,
                            &notEvaluable, &offsetListFunction, &sameOffsetFunction}))
        return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling evaluators(evaluation::kModule);
    kv::Sibling conversions(conversion::kModule);
    if (!vectorLists.bind(coreLists, "Vector3DList") ||
        !kv::bindClass<FalloffEvaluatorObject>(evaluators, "FalloffEvaluator", evaluatorType) ||
        !conversions.function("setVector3", setVector3))
        return false;
    if (!vectorization::bind()) return false;
    // Published last, when the class pointers and the setter that the methods use are bound.
    // useOffsetList starts false, so a new node has the single offset socket and runs
    // execute_SameOffset.
    return kv::publishNodeClass(
        module, {.name = "DisplaceVectorsNode",
                 .label = "Displace Vectors",
                 .properties = {{"useOffsetList", "BoolProperty",
                                 {{"default", false}, {"update", kv::NodeValue::updateSockets()}}},
                                {"errorMessage", "StringProperty"},
                                {"clampFalloff", "BoolProperty",
                                 {{"name", "Clamp Falloff"}, {"default", false}}}},
                 .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::displace_vectors

KV_MODULE(displace_vectors, kalvor::displace_vectors)
