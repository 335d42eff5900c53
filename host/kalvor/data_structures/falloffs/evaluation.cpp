// Stand-in for the add-on's falloff evaluator. create() compiles a falloff tree into a flat program
// of steps, children before parents, with a falloff shared by several parents computed once per
// element; evaluate() runs it with no Python call of its own.
#include "kalvor/data_structures/falloffs/evaluation.hpp"

#include "kalvor/data_structures/falloffs/falloff_core.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kit/kit.hpp"

#include <array>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace kalvor::evaluation {
namespace {

using falloff_core::BaseFalloffObject;
using falloff_core::BaseFalloffTable;
using falloff_core::CompoundFalloffObject;
using falloff_core::CompoundFalloffTable;
using falloff_core::FalloffObject;

// Methods and slots are filled in by startUp before the type is published. It takes part in
// garbage collection because an evaluator owns references to falloffs, which can lead back to it.
PyTypeObject evaluatorType = kv::makeType(kv::qualified<kModule, "FalloffEvaluator">,
                                          sizeof(FalloffEvaluatorObject),
                                          Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC);
// The types and tables below are bound once by startUp; the compiler's type checks and casts
// depend on them.
PyTypeObject* falloffType = nullptr;
PyTypeObject* baseFalloffType = nullptr;
const BaseFalloffTable* baseFalloffTable = nullptr;
PyTypeObject* compoundFalloffType = nullptr;
const CompoundFalloffTable* compoundFalloffTable = nullptr;
core_lists::ListClass<Vector3> vector3DList;
core_lists::ListClass<Matrix4> matrix4x4List;

// The names that dataType strings are compared with, created by startUp before anything can be
// compiled.
kv::Constant all{kv::intern<"All">};
kv::Constant location{kv::intern<"Location">};
kv::Constant transformationMatrix{kv::intern<"Transformation Matrix">};

// What the element pointer given to evaluate() refers to: a Vector3 or a Matrix4. It is fixed when
// the evaluator is created.
enum class Elements { Locations, Matrices };

// One falloff of the program. The value of step k goes to scratch slot k, and the input fields
// matter for compounds only.
struct Step {
    PyObject* falloff;  // owned
    bool compound;
    bool readsLocation;  // a leaf of dataType "Location" (or none set) gets a Vector3
    // Start of this compound's run in `inputs` and `clampInput`, and also the offset of its
    // arguments in the second part of the scratch space.
    std::size_t firstInput;
    std::size_t inputCount;
};

// A compiled falloff tree. If leaf A feeds compound C and the root takes C and A, the steps are A,
// C, root and the inputs are 0, 1, 0: C's run starts at 0 and the root's at 1. Scratch then holds
// 3 + 3 = 6 doubles.
struct Program {
    Elements elements;
    bool clampResult;
    std::vector<Step> steps;           // the root is the last step
    std::vector<std::size_t> inputs;   // step indices, each compound's run in dependency order
    std::vector<char> clampInput;      // per entry of inputs
    std::vector<double> scratch;       // one value per step, then the compounds' argument arrays
    // True while a run uses `scratch`, so that a nested evaluate() knows to stay out of it.
    bool running = false;

    // Releases the references taken by the compiler, also for a program abandoned halfway through
    // compiling.
    ~Program() {
        for (Step& step : steps) Py_XDECREF(step.falloff);
    }
};

// NaN becomes 0.0 too: a child that is to be clamped promises its parent a value in [0, 1].
double clamp01(double x) {
    if (x > 1.0) return 1.0;
    if (x >= 0.0) return x;
    return 0.0;
}

// Goes through the steps once, in order. Because children come before parents, each input has its
// value by the time a compound reads it. The caller supplies scratch space as large as
// program.scratch.
double run(const Program& program, void* element, std::int64_t index, double* scratch) {
    double* values = scratch;
    double* arguments = scratch + program.steps.size();
    Vector3 translation;
    void* asLocation = element;
    // A leaf that reads a location gets the matrix's translation, taken from its fourth column.
    // The copy lives in this frame, so the pointer is valid only during the run.
    if (program.elements == Elements::Matrices) {
        const auto* matrix = static_cast<const Matrix4*>(element);
        translation = {matrix->a14, matrix->a24, matrix->a34};
        asLocation = &translation;
    }
    for (std::size_t k = 0; k < program.steps.size(); ++k) {
        const Step& step = program.steps[k];
        if (!step.compound) {
            auto* leaf = reinterpret_cast<BaseFalloffObject*>(step.falloff);
            values[k] = leaf->table->evaluate(leaf, step.readsLocation ? asLocation : element, index);
            continue;
        }
        // Each compound has its own stretch of the argument area, laid out like its run in
        // `inputs`, so its table function receives one contiguous array.
        double* own = arguments + step.firstInput;
        for (std::size_t j = 0; j < step.inputCount; ++j) {
            double value = values[program.inputs[step.firstInput + j]];
            // Clamping is done per input and not on the stored value: the same child may feed one
            // parent clamped and another unclamped.
            own[j] = program.clampInput[step.firstInput + j] ? clamp01(value) : value;
        }
        auto* compound = reinterpret_cast<CompoundFalloffObject*>(step.falloff);
        values[k] = compound->table->evaluate(compound, own);
    }
    double result = values[program.steps.size() - 1];
    return program.clampResult ? clamp01(result) : result;
}

// A leaf can call back into Python (a list's item access), and that code may evaluate with this
// very evaluator: a nested run gets scratch space of its own.
double evaluate(FalloffEvaluatorObject* self, void* element, std::int64_t index) {
    auto* program = static_cast<Program*>(self->program);
    // The outermost run uses the program's ready-made scratch space and so allocates nothing
    // itself.
    if (!program->running) {
        program->running = true;
        double result = run(*program, element, index, program->scratch.data());
        program->running = false;
        return result;
    }
    try {
        std::vector<double> scratch(program->scratch.size());
        return run(*program, element, index, scratch.data());
    } catch (const std::bad_alloc&) {
        // The return type has no room for an error, so the exception is reported here and the
        // element counts as 0.0.
        PyErr_NoMemory();
        kv::reportUnraisable(kv::qualified<kModule, "FalloffEvaluator", "evaluate">);
        return 0.0;
    }
}

FalloffEvaluatorTable evaluatorTable{};

// Builds the program. A falloff met again is the same step; one met again while its own
// dependencies are being gathered depends on itself and cannot be evaluated.
class Compiler {
public:
    // Fills a program owned by the caller, who must keep it alive while visiting and must discard
    // it if visit fails.
    explicit Compiler(Program& program) : program_(program) {}

    // The step of `falloff`, kNotEvaluable, or kFailed with an exception set.
    static constexpr std::size_t kNotEvaluable = static_cast<std::size_t>(-1);
    // The special values are taken from the top of size_t, where no step index can reach.
    static constexpr std::size_t kFailed = static_cast<std::size_t>(-2);

    // Depth-first: a falloff gets its index only after everything it depends on has one. Known
    // falloffs return their existing index, which is how shared ones come to be computed once.
    std::size_t visit(PyObject* falloff) {
        auto known = steps_.find(falloff);
        if (known != steps_.end()) {
            if (known->second != kInProgress) return known->second;
            PyErr_SetString(PyExc_RecursionError, "falloff depends on itself");
            return kFailed;
        }
        if (PyObject_TypeCheck(falloff, baseFalloffType)) return leaf(falloff);
        if (PyObject_TypeCheck(falloff, compoundFalloffType)) return compound(falloff);
        // Neither kind of falloff: no exception is set, and create() answers with None.
        return kNotEvaluable;
    }

private:
    // Marks a compound whose dependencies are still being gathered. It stays inside the class, as
    // visit turns it into an error.
    static constexpr std::size_t kInProgress = static_cast<std::size_t>(-3);

    // Decides from dataType which pointer the leaf will be given. Any value other than none, "All"
    // or "Location" makes the tree not evaluable, and that includes "Transformation Matrix".
    std::size_t leaf(PyObject* falloff) {
        PyObject* dataType = reinterpret_cast<BaseFalloffObject*>(falloff)->dataType;
        bool readsLocation;
        if (dataType == nullptr || dataType == Py_None) {
            readsLocation = true;  // it said nothing: give it what a location falloff may read
        } else if (PyUnicode_Check(dataType) && PyUnicode_Compare(dataType, all.get()) == 0) {
            // "All" takes the element as it is: the whole matrix in a matrix evaluator, the vector
            // in a location evaluator.
            readsLocation = false;
        } else if (PyUnicode_Check(dataType) && PyUnicode_Compare(dataType, location.get()) == 0) {
            readsLocation = true;
        } else {
            // PyUnicode_Compare returns -1 both for "less" and for an error, so a pending
            // exception has to be told apart from a mere mismatch.
            if (PyErr_Occurred()) return kFailed;
            return kNotEvaluable;
        }
        return add({Py_NewRef(falloff), false, readsLocation, 0, 0}, falloff);
    }

    std::size_t compound(PyObject* falloff) {
        auto* self = reinterpret_cast<CompoundFalloffObject*>(falloff);
        // Must be set before the dependencies are visited. Without it, a compound that reaches
        // itself would recurse until the recursion limit instead of being recognised.
        steps_[falloff] = kInProgress;
        kv::Ref dependencies = sequence(self->table->getDependencies(self), "getDependencies");
        if (!dependencies) return kFailed;
        kv::Ref requirements =
            sequence(self->table->getClampingRequirements(self), "getClampingRequirements");
        if (!requirements) return kFailed;
        Py_ssize_t count = PySequence_Fast_GET_SIZE(dependencies.get());
        if (PySequence_Fast_GET_SIZE(requirements.get()) != count) {
            PyErr_Format(PyExc_ValueError,
                         "%.200s gives %zd clamping requirements for %zd dependencies",
                         Py_TYPE(falloff)->tp_name, PySequence_Fast_GET_SIZE(requirements.get()), count);
            return kFailed;
        }
        std::vector<std::size_t> children;
        std::vector<char> clamps;
        for (Py_ssize_t i = 0; i < count; ++i) {
            // The truth test can raise, which gives -1; otherwise the result is 0 or 1 and fits a
            // char.
            int clamp = PyObject_IsTrue(PySequence_Fast_GET_ITEM(requirements.get(), i));
            if (clamp < 0) return kFailed;
            // Turns very deep nesting into a RecursionError instead of exhausting the C stack. The
            // matching leave call follows at once, before any return, to keep the depth count
            // balanced.
            if (Py_EnterRecursiveCall(" while compiling a falloff")) return kFailed;
            std::size_t child = visit(PySequence_Fast_GET_ITEM(dependencies.get(), i));
            Py_LeaveRecursiveCall();
            // One child that cannot be evaluated makes the whole tree so; the result passes
            // unchanged up to create().
            if (child == kFailed || child == kNotEvaluable) return child;
            children.push_back(child);
            clamps.push_back(static_cast<char>(clamp));
        }
        // The run is appended only now because visiting the children adds their own runs to
        // `inputs`. Writing entries during the loop would mix those into this one.
        std::size_t first = program_.inputs.size();
        program_.inputs.insert(program_.inputs.end(), children.begin(), children.end());
        program_.clampInput.insert(program_.clampInput.end(), clamps.begin(), clamps.end());
        return add({Py_NewRef(falloff), true, false, first, children.size()}, falloff);
    }

    // A tuple copy of the returned list: a requirement's truth test runs Python code, which must not
    // change what is being read. None and other objects are refused.
    static kv::Ref sequence(PyObject* result, const char* operation) {
        // Takes over the reference returned by the table function. A null result means that the
        // call failed, and is passed on.
        kv::Ref owned = kv::Ref::steal(result);
        if (!owned) return owned;
        if (!PyList_Check(owned.get()) && !PyTuple_Check(owned.get())) {
            PyErr_Format(PyExc_TypeError, "%s() returned %.200s instead of a list", operation,
                         Py_TYPE(owned.get())->tp_name);
            return kv::Ref();
        }
        return kv::Ref::steal(PySequence_Tuple(owned.get()));
    }

    // Appends the step and replaces any in-progress mark with its index. The step's reference
    // already belongs to the program from here on.
    std::size_t add(Step step, PyObject* falloff) {
        program_.steps.push_back(step);
        std::size_t index = program_.steps.size() - 1;
        steps_[falloff] = index;
        return index;
    }

    Program& program_;
    // Keyed by object identity, not equality: two equal but separate falloffs become two steps.
    std::unordered_map<PyObject*, std::size_t> steps_;
};

// Two arguments are required; an omitted clamp arrives as null and counts as false.
constexpr kv::Signature<3> createSignature{"create", {"falloff", "dataType", "clamp"}, 2};

PyObject* pyCreate(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> bound;
    if (!createSignature.bind(args, nargs, kwnames, bound)) return nullptr;
    auto [falloff, dataType, clampObject] = bound;
    bool clamp = false;
    if (clampObject != nullptr && !kv::toTruth(clampObject, clamp)) return nullptr;
    if (!PyUnicode_Check(dataType))
        return kv::raise(PyExc_TypeError, "dataType must be str, not %.200s", Py_TYPE(dataType)->tp_name);
    Elements elements;
    if (PyUnicode_Compare(dataType, location.get()) == 0)
        elements = Elements::Locations;
    else if (PyUnicode_Compare(dataType, transformationMatrix.get()) == 0)
        elements = Elements::Matrices;
    else
        return PyErr_Occurred() ? nullptr : kv::newNone();

    try {
        auto program = std::make_unique<Program>();
        program->elements = elements;
        program->clampResult = clamp;
        // The temporary compiler and its map go away after this line; only the program is kept.
        // Until it is released below, every return or exception destroys it with its references.
        std::size_t root = Compiler(*program).visit(falloff);
        if (root == Compiler::kFailed) return nullptr;
        if (root == Compiler::kNotEvaluable) return kv::newNone();
        // Sized once, when the number of steps and inputs is final: one value per step, then one
        // argument per input.
        program->scratch.resize(program->steps.size() + program->inputs.size());
        auto* evaluator = PyObject_GC_New(FalloffEvaluatorObject, &evaluatorType);
        if (evaluator == nullptr) return nullptr;
        evaluator->table = &evaluatorTable;
        // Ownership passes to the evaluator only after its allocation succeeded; release() deletes
        // the program later.
        evaluator->program = program.release();
        // Tracked last, because the collector may call traverse from then on, and that reads the
        // program.
        PyObject_GC_Track(evaluator);
        return reinterpret_cast<PyObject*>(evaluator);
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
}

FalloffEvaluatorObject* self(PyObject* object) { return reinterpret_cast<FalloffEvaluatorObject*>(object); }
Program& programOf(PyObject* object) { return *static_cast<Program*>(self(object)->program); }

// The elements are read where they lie; the list is pinned meanwhile, and its length read afresh,
// since a leaf may run Python code that changes it.
PyObject* toPyList(const std::vector<double>& strengths) {
    kv::Ref results = kv::Ref::steal(PyList_New(static_cast<Py_ssize_t>(strengths.size())));
    if (!results) return nullptr;
    for (std::size_t i = 0; i < strengths.size(); ++i) {
        PyObject* value = PyFloat_FromDouble(strengths[i]);
        if (value == nullptr) return nullptr;
        PyList_SET_ITEM(results.get(), static_cast<Py_ssize_t>(i), value);
    }
    return results.release();
}

// Holds the list's buffer in place while the evaluator reads it.
class Pin {
public:
    // The count is raised here and lowered in the destructor, so an exception from push_back also
    // unpins the list.
    explicit Pin(Py_ssize_t& exports) : exports_(exports) { ++exports_; }
    ~Pin() { --exports_; }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

private:
    Py_ssize_t& exports_;
};

// Shared by both element kinds. E must match the program's `elements`, since evaluate() gets an
// untyped pointer; pyEvaluateList checks this first.
template <class E>
PyObject* evaluateElements(PyObject* evaluator, core_lists::ListObject<E>* list) {
    try {
        std::vector<double> strengths;
        // Only a first estimate: the loop follows the current length, and push_back grows the
        // vector if that is larger.
        strengths.reserve(static_cast<std::size_t>(list->length));
        {
            Pin pin(list->exports);
            for (Py_ssize_t i = 0; i < list->length; ++i)
                strengths.push_back(evaluate(self(evaluator), list->data + i, i));
        }
        // The Python list is built after the pin is gone, from strengths already copied out. An
        // empty input gives an empty list.
        return toPyList(strengths);
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
}

// The evaluator's element kind decides which list class is accepted; the other raises an error
// instead of being converted.
PyObject* pyEvaluateList(PyObject* evaluator, PyObject* list) {
    if (programOf(evaluator).elements == Elements::Locations) {
        if (!vector3DList.check(list)) return kv::raiseArgumentType("list", vector3DList.type, list);
        return evaluateElements(evaluator, reinterpret_cast<core_lists::Vector3DList*>(list));
    }
    if (!matrix4x4List.check(list)) return kv::raiseArgumentType("list", matrix4x4List.type, list);
    return evaluateElements(evaluator, reinterpret_cast<core_lists::Matrix4x4List*>(list));
}

// Every index gets a zero element of the evaluator's kind.
PyObject* pyEvaluateIndices(PyObject* evaluator, PyObject* indices) {
    kv::Ref iterator = kv::Ref::steal(PyObject_GetIter(indices));
    if (!iterator) return nullptr;
    kv::Ref results = kv::Ref::steal(PyList_New(0));
    if (!results) return nullptr;
    while (kv::Ref item = kv::Ref::steal(PyIter_Next(iterator.get()))) {
        Py_ssize_t index;
        if (!kv::toIndex(item.get(), index)) return nullptr;
        // Made anew for each index, since leaves are given a writable pointer to it. Matrix and
        // location evaluators are both handed this zeroed storage.
        Matrix4 zero{};
        kv::Ref value = kv::Ref::steal(PyFloat_FromDouble(evaluate(self(evaluator), &zero, index)));
        if (!value || PyList_Append(results.get(), value.get()) < 0) return nullptr;
    }
    // PyIter_Next returns null at the end and on an error alike; only a pending exception shows
    // that the iteration failed.
    if (PyErr_Occurred()) return nullptr;
    return results.release();
}

// Reports each step's falloff once, matching the one reference each step owns.
int traverse(PyObject* object, visitproc visit, void* arg) {
    for (const Step& step : programOf(object).steps) Py_VISIT(step.falloff);
    return 0;
}

// Breaking a cycle keeps the program whole: evaluate() must always find live falloffs.
void release(PyObject* object) {
    // Must come before the delete: dropping falloffs can run other code, and a collection started
    // there would otherwise traverse a program being destroyed.
    PyObject_GC_UnTrack(object);
    delete static_cast<Program*>(self(object)->program);
    PyObject_GC_Del(object);
}

// Readers of what the falloff classes keep natively, through their own fields and slots.
PyObject* pyIsClamped(PyObject*, PyObject* falloff) {
    if (!PyObject_TypeCheck(falloff, falloffType)) return kv::raiseCannotConvert(falloff, falloffType);
    return PyBool_FromLong(reinterpret_cast<FalloffObject*>(falloff)->clamped);
}

PyObject* pyGetDataType(PyObject*, PyObject* falloff) {
    if (!PyObject_TypeCheck(falloff, baseFalloffType))
        return kv::raiseCannotConvert(falloff, baseFalloffType);
    PyObject* dataType = reinterpret_cast<BaseFalloffObject*>(falloff)->dataType;
    // A field that was never set reads as None in Python.
    return Py_NewRef(dataType != nullptr ? dataType : Py_None);
}

// Returns null with an exception set for anything but a compound, so the two callers below only
// have to pass null on.
CompoundFalloffObject* expectCompound(PyObject* falloff) {
    if (PyObject_TypeCheck(falloff, compoundFalloffType))
        return reinterpret_cast<CompoundFalloffObject*>(falloff);
    kv::raiseCannotConvert(falloff, compoundFalloffType);
    return nullptr;
}

PyObject* pyGetDependencies(PyObject*, PyObject* falloff) {
    CompoundFalloffObject* compound = expectCompound(falloff);
    // Passes the table function's result straight to Python, without the checks that the compiler
    // makes on it.
    return compound != nullptr ? compound->table->getDependencies(compound) : nullptr;
}

PyObject* pyGetClampingRequirements(PyObject*, PyObject* falloff) {
    CompoundFalloffObject* compound = expectCompound(falloff);
    return compound != nullptr ? compound->table->getClampingRequirements(compound) : nullptr;
}

PyMethodDef evaluatorMethods[] = {
    {"create", kv::method<pyCreate>(), METH_FASTCALL | METH_KEYWORDS | METH_STATIC, nullptr},
    {"evaluateList", kv::method<pyEvaluateList>(), METH_O, nullptr},
    {"evaluateIndices", kv::method<pyEvaluateIndices>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef moduleMethods[] = {
    {"isClamped", kv::method<pyIsClamped>(), METH_O, nullptr},
    {"getDataType", kv::method<pyGetDataType>(), METH_O, nullptr},
    {"getDependencies", kv::method<pyGetDependencies>(), METH_O, nullptr},
    {"getClampingRequirements", kv::method<pyGetClampingRequirements>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    // The constants come first, then the bound types, and the evaluator type is published last, so
    // nobody can create an evaluator while any of them is still missing.
    if (!kv::makeConstants({&all, &location, &transformationMatrix})) return false;
    kv::Sibling falloffCore(falloff_core::kModule);
    kv::Sibling coreLists(core_lists::kModule);
    bool bound = falloff_core::bindFalloff(falloffCore, falloffType) &&
                 kv::bindType<BaseFalloffObject>(falloffCore, "BaseFalloff", baseFalloffType,
                                                 baseFalloffTable) &&
                 kv::bindType<CompoundFalloffObject>(falloffCore, "CompoundFalloff",
                                                     compoundFalloffType, compoundFalloffTable) &&
                 vector3DList.bind(coreLists, "Vector3DList") &&
                 matrix4x4List.bind(coreLists, "Matrix4x4List");
    if (!bound) return false;
    // Filled before publishing, as native callers reach evaluate() through this table and every
    // evaluator points to it.
    evaluatorTable.evaluate = evaluate;
    evaluatorType.tp_methods = evaluatorMethods;
    evaluatorType.tp_traverse = kv::slot<traverse>();
    evaluatorType.tp_dealloc = kv::slot<release>();
    return kv::publishType(module, &evaluatorType, "FalloffEvaluator", &evaluatorTable) &&
           PyModule_AddFunctions(module, moduleMethods) == 0;
}

}  // namespace
}  // namespace kalvor::evaluation

KV_MODULE(evaluation, kalvor::evaluation)
