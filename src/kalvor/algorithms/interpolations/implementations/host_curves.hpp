// Curves that run scripting-side code: PyInterpolation calls a callable, FCurveMapping the host's
// F-curve. Their evaluate never raises: errors go to the unraisable hook and the value is 0. The
// held object is kept alive through the call, since breaking a cycle may replace it meanwhile.
#pragma once
#include "kalvor/algorithms/interpolations/implementations/classes.hpp"

namespace kalvor::implementations {
namespace {

// The value of a call's result, or a report and 0.
double valueOf(kv::Ref result, const char* context) {
    if (result) {
        double value = PyFloat_AsDouble(result.get());
        if (!(value == -1.0 && PyErr_Occurred())) return value;
    }
    kv::reportUnraisable(context);
    return 0.0;
}

double evaluatePython(InterpolationCoreObject* self, double x) {
    kv::Ref function = kv::Ref::borrow(as<PyInterpolationObject>(self).function);
    kv::Ref argument = kv::Ref::steal(PyFloat_FromDouble(x));
    kv::Ref result;
    if (argument) result = kv::Ref::steal(PyObject_CallOneArg(function.get(), argument.get()));
    return valueOf(std::move(result), kv::qualified<kModule, "PyInterpolation", "evaluate">);
}

// fCurve.evaluate(x * xFactor + xMove), then + yMove and * yFactor with the result's own arithmetic.
double evaluateFCurve(InterpolationCoreObject* self, double x) {
    auto& mapping = as<FCurveMappingObject>(self);
    double position = x * mapping.xFactor + mapping.xMove;
    kv::Ref yMove = kv::Ref::steal(PyFloat_FromDouble(mapping.yMove));
    kv::Ref yFactor = kv::Ref::steal(PyFloat_FromDouble(mapping.yFactor));
    kv::Ref fCurve = kv::Ref::borrow(mapping.fCurve);
    kv::Ref argument = kv::Ref::steal(PyFloat_FromDouble(position));
    kv::Ref product;
    if (yMove && yFactor && argument) {
        kv::Ref value =
            kv::Ref::steal(PyObject_CallMethodOneArg(fCurve.get(), evaluateName.get(), argument.get()));
        kv::Ref sum = value ? kv::Ref::steal(PyNumber_Add(value.get(), yMove.get())) : kv::Ref();
        if (sum) product = kv::Ref::steal(PyNumber_Multiply(sum.get(), yFactor.get()));
    }
    return valueOf(std::move(product), kv::qualified<kModule, "FCurveMapping", "evaluate">);
}

struct PythonCurve {
    using Layout = PyInterpolationObject;
    struct Prepared {
        kv::Ref function;
    };
    // Callable means having a __call__ attribute; any error while fetching it counts as none.
    static bool prepare(PyTypeObject* type, PyObject* args, PyObject* kwargs, Prepared& prepared) {
        std::array<PyObject*, 1> bound;
        if (!bindArguments(type, args, kwargs, std::array{"function"}, 1, bound)) return false;
        if (bound[0] == Py_None) {
            PyErr_SetString(PyExc_TypeError, "Argument 'function' must not be None");
            return false;
        }
        kv::Ref call = kv::Ref::steal(PyObject_GetAttrString(bound[0], "__call__"));
        if (!call) {
            PyErr_Clear();
            PyErr_SetString(PyExc_TypeError, "object is not callable");
            return false;
        }
        prepared.function = kv::Ref::borrow(bound[0]);
        return true;
    }
    static void store(Layout& self, Prepared& prepared) { self.function = prepared.function.release(); }
    static std::int32_t clamped(Layout&) { return 0; }
};

struct FCurveCurve {
    using Layout = FCurveMappingObject;
    struct Prepared {
        kv::Ref fCurve;
        double xMove, xFactor, yMove, yFactor;
    };
    // The numbers first, then the type test against the FCurve of this module's namespace, looked
    // up at every construction.
    static bool prepare(PyTypeObject* type, PyObject* args, PyObject* kwargs, Prepared& prepared) {
        std::array<PyObject*, 5> bound;
        if (!bindArguments(type, args, kwargs, std::array{"fCurve", "xMove", "xFactor", "yMove", "yFactor"},
                           5, bound) ||
            !kv::toDouble(bound[1], prepared.xMove) || !kv::toDouble(bound[2], prepared.xFactor) ||
            !kv::toDouble(bound[3], prepared.yMove) || !kv::toDouble(bound[4], prepared.yFactor))
            return false;
        kv::Ref fCurveClass = kv::Ref::borrow(PyDict_GetItemWithError(moduleDict, fCurveName.get()));
        if (!fCurveClass) {
            if (!PyErr_Occurred()) PyErr_SetString(PyExc_NameError, "name 'FCurve' is not defined");
            return false;
        }
        int isFCurve = PyObject_IsInstance(bound[0], fCurveClass.get());
        if (isFCurve < 0) return false;
        if (!isFCurve) {
            PyErr_SetString(PyExc_TypeError, "Expected FCurve");
            return false;
        }
        prepared.fCurve = kv::Ref::borrow(bound[0]);
        return true;
    }
    static void store(Layout& self, Prepared& prepared) {
        self.fCurve = prepared.fCurve.release();
        self.xMove = prepared.xMove;
        self.xFactor = prepared.xFactor;
        self.yMove = prepared.yMove;
        self.yFactor = prepared.yFactor;
    }
    static std::int32_t clamped(Layout&) { return 0; }
};

}  // namespace
}  // namespace kalvor::implementations
