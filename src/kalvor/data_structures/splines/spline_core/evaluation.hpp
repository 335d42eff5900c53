// Points and tangents at a parameter and lists of samples over a range, plain and uniform: two
// shared routines, each handed one evaluation function from the spline's table.
#pragma once
#include "kalvor/data_structures/splines/spline_core/arguments.hpp"
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"
#include "kalvor/data_structures/splines/spline_core/parameters.hpp"
#include "kalvor/data_structures/splines/spline_core/state.hpp"

#include <algorithm>

namespace kalvor::spline_core {

// A member of each family: its Python names, its interned override keys, the evaluation function
// it takes from the table, and whether it needs the uniform table.
template <kv::Name EvaluateName, kv::Name SamplesName, kv::Constant Names::*EvaluateKey,
          kv::Constant Names::*SamplesKey, SplineEvaluationFunction* SplineTable::*Function,
          bool Uniform>
struct Member {
    static constexpr const char* evaluateName = EvaluateName.text;
    static constexpr const char* samplesName = SamplesName.text;
    // The key is read through the member pointer at each call, not stored at compile time, because
    // names.make() creates the constants at run time.
    static PyObject* evaluateKey() { return (names.*EvaluateKey).get(); }
    static PyObject* samplesKey() { return (names.*SamplesKey).get(); }
    // Taking the function from the table passed in gives every member the evaluation of that
    // spline's own table.
    static SplineEvaluationFunction* function(const SplineTable* t) { return t->*Function; }
    static constexpr bool uniform = Uniform;
};

using Plain = Member<"evaluate", "getSamples", &Names::evaluate, &Names::getSamples,
                     &SplineTable::evaluate_LowLevel, false>;
using Tangent = Member<"evaluateTangent", "getTangentSamples", &Names::evaluateTangent,
                       &Names::getTangentSamples, &SplineTable::evaluateTangent_LowLevel, false>;
using Uniform = Member<"evaluateUniform", "getUniformSamples", &Names::evaluateUniform,
                       &Names::getUniformSamples, &SplineTable::evaluateUniform_LowLevel, true>;
using UniformTangent =
    Member<"evaluateUniformTangent", "getUniformTangentSamples", &Names::evaluateUniformTangent,
           &Names::getUniformTangentSamples, &SplineTable::evaluateUniformTangent_LowLevel, true>;

// An isEvaluable override may have dropped the uniform table the caller tested for.
inline bool tableStillThere(SplineObject* self, SplineEvaluationFunction* evaluate) {
    // A uniform evaluation is recognised only by comparing its pointer with this spline's two
    // uniform entries. The function handed in must therefore come from the same table; one from
    // elsewhere would count as plain and skip the converter check.
    bool uniform = evaluate == self->table->evaluateUniform_LowLevel ||
                   evaluate == self->table->evaluateUniformTangent_LowLevel;
    return !uniform || kv::Ref::steal(self->table->checkUniformConverter(self));
}

inline PyObject* evaluateEvaluationFunction(SplineObject* self, SplineEvaluationFunction* evaluate,
                                            float parameter) {
    // Both ends are accepted, so 0.0 and 1.0 evaluate while 1.5 raises ValueError. The range is
    // tested before isEvaluable, the reverse of sampleEvaluationFunction, which decides the error
    // raised when both are wrong.
    if (parameter < 0.0f || parameter > 1.0f)
        return kv::raise(PyExc_ValueError, "parameter has to be between 0 and 1");
    if (!self->table->isEvaluable(self, false)) return raiseNotEvaluable();
    if (!tableStillThere(self, evaluate)) return nullptr;
    // The evaluation returns nothing to test, so the result starts as the zero vector and stays
    // that if nothing is written.
    Vector3 result{0.0f, 0.0f, 0.0f};
    evaluate(self, parameter, &result);
    return bound.toPyVector3(&result);
}

// Single precision throughout, as native callers reproduce it; the kinds' written-out loops
// (batch.hpp) replace this where the evaluation is their own.
inline void sampleEvaluationFunction_LowLevel(SplineObject* self, SplineEvaluationFunction* evaluate,
                                              long amount, float start, float end, Vector3* output) {
    // Nothing is written for zero or negative amounts. Leaving here also keeps SampleParameters
    // from dividing by zero, which an amount of 0 over a whole closed spline would do.
    if (amount <= 0) return;
    // With amount 5 from 0 to 1, an open spline has step 1/4 and is read at 0, 0.25, 0.5, 0.75 and
    // 1. A cyclic one has step 1/5 and is read at 0, 0.2, 0.4, 0.6 and 0.8.
    SampleParameters parameters(self, amount, start, end);
    for (long i = 0; i < amount; ++i) evaluate(self, parameters[i], output + i);
}

inline Vector3DList* sampleEvaluationFunction(SplineObject* self, SplineEvaluationFunction* evaluate,
                                              long amount, float start, float end) {
    // The comma discards the PyObject null that raise returns and yields a plain nullptr, which
    // converts to the list pointer this function returns.
    if (!self->table->isEvaluable(self, false)) return (raiseNotEvaluable(), nullptr);
    // Only the bounds are tested, not their order: start 0.8 and end 0.2 with three samples give a
    // step of -0.3 and the parameters 0.8, 0.5 and 0.2.
    if (start < 0.0f || end < 0.0f || start > 1.0f || end > 1.0f)
        return (kv::raise(PyExc_ValueError, "start and end have to be between 0 and 1"), nullptr);
    // Zero passes and gives a list without samples. A negative amount must stop here, before it is
    // used as a list length.
    if (amount < 0)
        return (kv::raise(PyExc_ValueError, "amount has to be greator or equal to 0"), nullptr);
    // This has to follow isEvaluable, the call that may run Python code, and come before the first
    // evaluation.
    if (!tableStillThere(self, evaluate)) return nullptr;
    // The reference owns the new list until release() hands it to the caller, so an early return
    // in between would free it.
    kv::Ref samples = kv::Ref::steal(reinterpret_cast<PyObject*>(bound.vectorLists.create(amount)));
    if (!samples) return nullptr;
    auto* list = reinterpret_cast<Vector3DList*>(samples.get());
    // Evaluations without an error channel leave their element unwritten.
    std::fill_n(list->data, amount, Vector3{0.0f, 0.0f, 0.0f});
    // The loop is called through the table so that a kind can put its own in place of
    // sampleEvaluationFunction_LowLevel.
    self->table->sampleEvaluationFunction_LowLevel(self, evaluate, amount, start, end, list->data);
    return reinterpret_cast<Vector3DList*>(samples.release());
}

inline void getSamples_LowLevel(SplineObject* self, long amount, float start, float end,
                                Vector3* output) {
    // The native route tests neither evaluability nor range and reports nothing. The output must
    // have room for amount vectors.
    self->table->sampleEvaluationFunction_LowLevel(self, self->table->evaluate_LowLevel, amount,
                                                   start, end, output);
}

inline void getUniformSamples_LowLevel(SplineObject* self, long amount, float start, float end,
                                       Vector3* output) {
    // Unlike samplesMember, this doesn't call checkUniformConverter; having the converter in place
    // is up to the caller.
    self->table->sampleEvaluationFunction_LowLevel(self, self->table->evaluateUniform_LowLevel,
                                                   amount, start, end, output);
}

// The uniform tangent is the plain one at the mapped parameter, not scaled by the mapping's rate.
inline void evaluateUniform_LowLevel(SplineObject* self, float parameter, Vector3* result) {
    // Two table calls in turn: the uniform parameter is mapped to the spline's own, then evaluated
    // there. Either step can be replaced by a kind.
    self->table->evaluate_LowLevel(self, self->table->toUniformParameter_LowLevel(self, parameter), result);
}
inline void evaluateUniformTangent_LowLevel(SplineObject* self, float parameter, Vector3* result) {
    self->table->evaluateTangent_LowLevel(self, self->table->toUniformParameter_LowLevel(self, parameter),
                                          result);
}

// evaluate, evaluateTangent, evaluateUniform, evaluateUniformTangent.
template <class M>
PyObject* evaluateMember(SplineObject* self, float parameter, bool skipDispatch);

// The Python-visible method. It passes skipDispatch as true because Python has already chosen this
// implementation; looking up the override again would send an override that calls its base method
// back into itself.
template <class M>
PyObject* pyEvaluateMember(PyObject* self, PyObject* value) {
    float parameter;
    if (!kv::toFloat(value, parameter)) return nullptr;
    return evaluateMember<M>(asSpline(self), parameter, true);
}

// The native entry point. Unless told to skip, it first looks for a Python override under the
// member's key, with pyEvaluateMember as the method that counts as not overridden. An engaged
// result ends the call even when it holds null, which passes the override's exception on.
template <class M>
PyObject* evaluateMember(SplineObject* self, float parameter, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), M::evaluateKey(),
                                              kv::method<pyEvaluateMember<M>>(), parameter))
            return *result;
    if constexpr (M::uniform) {
        // Checked before the shared routine, so a missing converter is reported ahead of a bad
        // parameter or a spline that is not evaluable. The returned reference only signals success
        // and is dropped at the end of the block.
        kv::Ref checked = kv::Ref::steal(self->table->checkUniformConverter(self));
        if (!checked) return nullptr;
    }
    return self->table->evaluateEvaluationFunction(self, M::function(self->table), parameter);
}

// getSamples, getTangentSamples, getUniformSamples, getUniformTangentSamples.
template <class M>
Vector3DList* samplesMember(SplineObject* self, long amount, float start, float end, bool skipDispatch);

// The default texts here belong to the signature; the values used when an argument is left out are
// those given to orDefault in pySamplesMember. Change both together.
template <class M>
inline constexpr kv::Signature<3> samplesSignature{M::samplesName, {"amount", "start", "end"}, {"0", "1"}};

template <class M>
PyObject* pySamplesMember(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    long amount;
    float start, end;
    // The chain stops at the first failure, so later conversions don't run with an exception
    // pending. The amount has no default and goes straight to toLong.
    if (!samplesSignature<M>.bind(args, nargs, kwnames, given) || !toLong(given[0], amount) ||
        !orDefault(given[1], 0.0f, start, kv::toFloat) || !orDefault(given[2], 1.0f, end, kv::toFloat))
        return nullptr;
    return reinterpret_cast<PyObject*>(samplesMember<M>(asSpline(self), amount, start, end, true));
}

// Works as evaluateMember does, except that an override's result must also pass the list type
// check in vectorListResult, since callers read the elements straight from the list's memory.
template <class M>
Vector3DList* samplesMember(SplineObject* self, long amount, float start, float end, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), M::samplesKey(),
                                              kv::method<pySamplesMember<M>>(), amount, start, end))
            return vectorListResult(*result, bound.vectorLists.type);
    if constexpr (M::uniform) {
        kv::Ref checked = kv::Ref::steal(self->table->checkUniformConverter(self));
        if (!checked) return nullptr;
    }
    // Range, amount and evaluability are left to the shared routine, which a kind can replace
    // through the table.
    return self->table->sampleEvaluationFunction(self, M::function(self->table), amount, start,
                                                 end);
}

}  // namespace kalvor::spline_core
