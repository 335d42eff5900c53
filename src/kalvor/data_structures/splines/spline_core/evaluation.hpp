// Points and tangents at a parameter and lists of samples over a range, plain and uniform: two
// shared routines, each handed one evaluation function from the spline's table.
#pragma once
#include "kalvor/data_structures/splines/spline_core/arguments.hpp"
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"
#include "kalvor/data_structures/splines/spline_core/state.hpp"

namespace kalvor::spline_core {

// A member of each family: its Python names, its interned override keys, the evaluation function
// it takes from the table, and whether it needs the uniform table.
template <kv::Name EvaluateName, kv::Name SamplesName, kv::Constant Names::*EvaluateKey,
          kv::Constant Names::*SamplesKey, SplineEvaluationFunction* SplineTable::*Function,
          bool Uniform>
struct Member {
    static constexpr const char* evaluateName = EvaluateName.text;
    static constexpr const char* samplesName = SamplesName.text;
    static PyObject* evaluateKey() { return (names.*EvaluateKey).get(); }
    static PyObject* samplesKey() { return (names.*SamplesKey).get(); }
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

inline PyObject* evaluateEvaluationFunction(SplineObject*, SplineEvaluationFunction*, float) {
    return kv::raiseBare(PyExc_NotImplementedError);
}

inline void sampleEvaluationFunction_LowLevel(SplineObject*, SplineEvaluationFunction*, long, float,
                                              float, Vector3*) {}

inline Vector3DList* sampleEvaluationFunction(SplineObject*, SplineEvaluationFunction*, long, float,
                                              float) {
    kv::raiseBare(PyExc_NotImplementedError);
    return nullptr;
}

inline void getSamples_LowLevel(SplineObject* self, long amount, float start, float end,
                                Vector3* output) {
    self->table->sampleEvaluationFunction_LowLevel(self, self->table->evaluate_LowLevel, amount,
                                                   start, end, output);
}

inline void getUniformSamples_LowLevel(SplineObject* self, long amount, float start, float end,
                                       Vector3* output) {
    self->table->sampleEvaluationFunction_LowLevel(self, self->table->evaluateUniform_LowLevel,
                                                   amount, start, end, output);
}

inline void evaluateUniform_LowLevel(SplineObject*, float, Vector3*) {}
inline void evaluateUniformTangent_LowLevel(SplineObject*, float, Vector3*) {}

// evaluate, evaluateTangent, evaluateUniform, evaluateUniformTangent.
template <class M>
PyObject* evaluateMember(SplineObject* self, float parameter, bool skipDispatch);

template <class M>
PyObject* pyEvaluateMember(PyObject* self, PyObject* value) {
    float parameter;
    if (!kv::toFloat(value, parameter)) return nullptr;
    return evaluateMember<M>(asSpline(self), parameter, true);
}

template <class M>
PyObject* evaluateMember(SplineObject* self, float parameter, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), M::evaluateKey(),
                                              pyEvaluateMember<M>, parameter))
            return *result;
    if constexpr (M::uniform) {
        kv::Ref checked = kv::Ref::steal(self->table->checkUniformConverter(self));
        if (!checked) return nullptr;
    }
    return self->table->evaluateEvaluationFunction(self, M::function(self->table), parameter);
}

// getSamples, getTangentSamples, getUniformSamples, getUniformTangentSamples.
template <class M>
Vector3DList* samplesMember(SplineObject* self, long amount, float start, float end, bool skipDispatch);

template <class M>
inline constexpr kv::Signature<3> samplesSignature{M::samplesName, {"amount", "start", "end"}, 1};

template <class M>
PyObject* pySamplesMember(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> given;
    long amount;
    float start, end;
    if (!samplesSignature<M>.bind(args, nargs, kwnames, given) || !toLong(given[0], amount) ||
        !orDefault(given[1], 0.0f, start, kv::toFloat) || !orDefault(given[2], 1.0f, end, kv::toFloat))
        return nullptr;
    return reinterpret_cast<PyObject*>(samplesMember<M>(asSpline(self), amount, start, end, true));
}

template <class M>
Vector3DList* samplesMember(SplineObject* self, long amount, float start, float end, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), M::samplesKey(),
                                              kv::method(pySamplesMember<M>), amount, start, end))
            return vectorListResult(*result, bound.vectorLists.type);
    if constexpr (M::uniform) {
        kv::Ref checked = kv::Ref::steal(self->table->checkUniformConverter(self));
        if (!checked) return nullptr;
    }
    return self->table->sampleEvaluationFunction(self, M::function(self->table), amount, start,
                                                 end);
}

}  // namespace kalvor::spline_core
