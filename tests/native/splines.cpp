// Native faces of the splines: the table slots without a Python method, and native calls of the
// overridable ones (override look-up on), as the mesh generators and other siblings make them.
#include "kalvor/data_structures/splines/linear_spline.hpp"
#include "kvtest.hpp"

namespace kvtest {
namespace {

using namespace kalvor;
using linear_spline::LinearSplineObject;
using linear_spline::LinearSplineTable;
using spline_core::SplineObject;
using spline_core::SplineTable;

PyTypeObject* splineType = nullptr;
const SplineTable* splineTable = nullptr;
PyTypeObject* linearType = nullptr;
const LinearSplineTable* linearTable = nullptr;

bool bind() {
    kv::Sibling splineCore(spline_core::kModule);
    kv::Sibling linearSpline(linear_spline::kModule);
    return kv::bindType<SplineObject>(splineCore, "Spline", splineType, splineTable) &&
           kv::bindType<LinearSplineObject>(linearSpline, "LinearSpline", linearType, linearTable);
}

SplineObject* spline(PyObject* value) { return expect<SplineObject>(value, splineType); }
LinearSplineObject* linear(PyObject* value) { return expect<LinearSplineObject>(value, linearType); }

bool arity(Py_ssize_t nargs, Py_ssize_t expected, const char* usage) {
    if (nargs == expected) return true;
    kv::raise(PyExc_TypeError, "usage: %s", usage);
    return false;
}

PyObject* vectorTuple(const Vector3& v) { return Py_BuildValue("(ddd)", v.x, v.y, v.z); }

// ---- overridable slots, called with dispatch

PyObject* copyCall(PyObject*, PyObject* value) {
    SplineObject* s = spline(value);
    return s ? s->table->copy(s, false) : nullptr;
}

PyObject* isEvaluableCall(PyObject*, PyObject* value) {
    SplineObject* s = spline(value);
    return s ? PyBool_FromLong(s->table->isEvaluable(s, false)) : nullptr;
}

// getLength(spline) with the resolution left out, or getLength(spline, resolution).
PyObject* getLengthCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 1 && nargs != 2) return kv::raise(PyExc_TypeError, "usage: getLength(spline[, resolution])");
    SplineObject* s = spline(args[0]);
    if (s == nullptr) return nullptr;
    if (nargs == 1) return PyFloat_FromDouble(spline_core::getLength(s));
    std::int64_t resolution;
    if (!kv::toInt64(args[1], resolution)) return nullptr;
    return PyFloat_FromDouble(spline_core::getLength(s, static_cast<int>(resolution)));
}

// ---- native-only slots

PyObject* segmentAmountCall(PyObject*, PyObject* value) {
    LinearSplineObject* s = linear(value);
    return s ? PyLong_FromLong(s->table()->getSegmentAmount(s)) : nullptr;
}

PyObject* copyLinearCall(PyObject*, PyObject* value) {
    LinearSplineObject* s = linear(value);
    return s ? s->table()->copyLinear(s, false) : nullptr;
}

// The evaluation functions by name, as the samplers receive them from the table.
spline_core::SplineEvaluationFunction* evaluationFunction(const SplineTable* t, PyObject* name) {
    const char* text = PyUnicode_Check(name) ? PyUnicode_AsUTF8(name) : nullptr;
    if (text == nullptr) {
        if (!PyErr_Occurred()) kv::raise(PyExc_TypeError, "an evaluation name is required");
        return nullptr;
    }
    std::string_view n(text);
    if (n == "evaluate") return t->evaluate_LowLevel;
    if (n == "tangent") return t->evaluateTangent_LowLevel;
    if (n == "uniform") return t->evaluateUniform_LowLevel;
    if (n == "uniformTangent") return t->evaluateUniformTangent_LowLevel;
    kv::raise(PyExc_ValueError, "unknown evaluation %s", text);
    return nullptr;
}

// evaluateLowLevel(spline, name, parameter): the point the evaluation function writes, starting
// from zeroed storage, as a tuple.
PyObject* evaluateCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arity(nargs, 3, "evaluateLowLevel(spline, evaluation, parameter)")) return nullptr;
    SplineObject* s = spline(args[0]);
    if (s == nullptr) return nullptr;
    auto* function = evaluationFunction(s->table, args[1]);
    float parameter;
    if (function == nullptr || !kv::toFloat(args[2], parameter)) return nullptr;
    Vector3 result{0.0f, 0.0f, 0.0f};
    function(s, parameter, &result);
    return vectorTuple(result);
}

PyMethodDef methods[] = {
    {"splineCopy", copyCall, METH_O, nullptr},
    {"splineIsEvaluable", isEvaluableCall, METH_O, nullptr},
    {"splineGetLength", kv::method(getLengthCall), METH_FASTCALL, nullptr},
    {"linearSegmentAmount", segmentAmountCall, METH_O, nullptr},
    {"linearCopy", copyLinearCall, METH_O, nullptr},
    {"splineEvaluateLowLevel", kv::method(evaluateCall), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"splines", methods, bind});

}  // namespace
}  // namespace kvtest
