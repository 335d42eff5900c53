// A native loop evaluating one curve through its table, as falloffs and the range remap do.
#include "kalvor/data_structures/interpolation_core.hpp"
#include "kit/kit.hpp"

#include <chrono>

namespace kvbench_curves {

// Times the native evaluation of one curve for a Python caller. startUp registers evaluateCurve
// and binds `curves` to the class of the interpolation core module, and evaluateCurve needs that
// binding for its type check before it casts the argument. It then calls the curve's evaluate in a
// double loop and returns the elapsed seconds with the sum of all results, which gives the loop's
// work a visible use and lets runs be compared.
inline constexpr char kModule[] = "_kvbench_curves";

namespace {

kalvor::interpolation_core::CurveClass curves;

// evaluateCurve(curve, n, repeats) -> (seconds, checksum): n parameters evenly over [0, 1].
PyObject* evaluateCurve(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 3) return kv::raise(PyExc_TypeError, "usage: evaluateCurve(curve, n, repeats)");
    if (!curves.check(args[0])) return kv::raiseCannotConvert(args[0], curves.type);
    auto* curve = reinterpret_cast<kalvor::interpolation_core::InterpolationCoreObject*>(args[0]);
    long n = PyLong_AsLong(args[1]), repeats = PyLong_AsLong(args[2]);
    // One test serves both conversions, since -1 is a valid result as well as the error value.
    if (PyErr_Occurred()) return nullptr;
    if (n < 2) return kv::raise(PyExc_ValueError, "n must be at least 2");
    // n points have n - 1 gaps, hence the minimum of 2: n = 5 gives a step of 0.25 and parameters
    // 0, 0.25, 0.5, 0.75 and 1.
    double step = 1.0 / static_cast<double>(n - 1), total = 0.0;
    auto start = std::chrono::steady_clock::now();
    for (long r = 0; r < repeats; ++r)
        for (long i = 0; i < n; ++i) total += curve->evaluate(static_cast<double>(i) * step);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return Py_BuildValue("(dd)", seconds, total);
}

PyMethodDef methods[] = {
    {"evaluateCurve", kv::method<evaluateCurve>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (PyModule_AddFunctions(module, methods) < 0) return false;
    kv::Sibling interpolationCore(kalvor::interpolation_core::kModule);
    return curves.bind(interpolationCore);
}

}  // namespace
}  // namespace kvbench_curves

KV_MODULE(_kvbench_curves, kvbench_curves)
