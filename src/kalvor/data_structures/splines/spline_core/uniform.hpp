// The uniform-parameter table: converting uniform parameters to plain ones, and building and
// keeping the table.
#pragma once
#include "kalvor/data_structures/splines/linear_spline.hpp"
#include "kalvor/data_structures/splines/spline_core/arguments.hpp"
#include "kalvor/data_structures/splines/spline_core/dispatch.hpp"
#include "kalvor/data_structures/splines/spline_core/state.hpp"
#include "kalvor/data_structures/splines/spline_core/uniform_map.hpp"

#include <algorithm>
#include <utility>

namespace kalvor::spline_core {

// Gives a spline a float table that turns a uniform parameter into a plain one.
// ensureUniformConverter has to run first: it has the table built from a polyline's
// getUniformParameters and stores it in self->uniformParameters, which the spline owns.
// toUniformParameter then checks that the table exists, checks the range and interpolates in it
// through uniformToPlain. The inner steps are called through self->table, while the two public
// functions first look for a Python override unless told to skip that.
inline PyObject* checkUniformConverter(SplineObject* self) {
    if (self->uniformParameters == nullptr)
        return kv::raise(PyExc_Exception,
                         "cannot evaluate uniform parameters, call spline.ensureUniformConverter() first");
    return kv::newNone();
}

inline float toUniformParameter_LowLevel(SplineObject* self, float t) {
    FloatList* table = self->uniformParameters;
    return table == nullptr ? 0.0f : uniformToPlain(table->data, table->length, t);
}

inline PyObject* toUniformParameterBody(SplineObject* self, float t) {
    // Success comes back as a None object that nobody needs; the Ref takes it over and drops it. A
    // missing table is therefore reported before an out-of-range parameter.
    kv::Ref checked = kv::Ref::steal(self->table->checkUniformConverter(self));
    if (!checked) return nullptr;
    if (t < 0.0f || t > 1.0f) return kv::raise(PyExc_ValueError, "parameter has to be between 0 and 1");
    return PyFloat_FromDouble(self->table->toUniformParameter_LowLevel(self, t));
}

// The polyline the table is measured on: a LinearSpline itself, any other kind an open
// LinearSpline through its samples. LinearSpline is imported at each call: it binds this module
// at its own load.
inline kv::Ref measuredPolyline(SplineObject* self, long resolution) {
    // The comparison answers -1 when it raises, so the error case has to be split off before the
    // value is used as a truth.
    int poly = PyObject_RichCompareBool(self->type, names.poly.get(), Py_EQ);
    if (poly < 0) return kv::Ref();
    if (poly) return kv::Ref::borrow(self->object());
    kv::Ref linearSpline = kv::importFrom(linear_spline::kModule, names.linearSpline.get());
    if (!linearSpline) return kv::Ref();
    // The samples span the whole parameter range from 0 to 1. For a LinearSpline this step is
    // skipped, and resolution then only sets the size of the table.
    kv::Ref samples = kv::Ref::steal(
        reinterpret_cast<PyObject*>(self->table->getSamples(self, resolution, 0.0f, 1.0f, false)));
    if (!samples) return kv::Ref();
    return kv::Ref::steal(PyObject_CallOneArg(linearSpline.get(), samples.get()));
}

// The new table is in place before the old one is released: releasing can run Python code.
inline PyObject* updateUniformParameters(SplineObject* self, long resolution) {
    kv::Ref polyline = measuredPolyline(self, resolution);
    if (!polyline) return nullptr;
    kv::Ref amount = kv::Ref::steal(PyLong_FromLong(resolution));
    if (!amount) return nullptr;
    // Called by name, so a Python override may answer with anything; the type check here is what
    // permits the cast to FloatList below. Any failure up to this point leaves the old table in
    // use.
    kv::Ref parameters = kv::Ref::steal(kv::checkedOverrideResult(
        PyObject_CallMethodOneArg(polyline.get(), names.getUniformParameters.get(), amount.get()),
        bound.floatLists.type, false));
    if (!parameters) return nullptr;
    // release() hands the reference over to the spline's field.
    FloatList* previous = std::exchange(self->uniformParameters,
                                        reinterpret_cast<FloatList*>(parameters.release()));
    Py_XDECREF(previous);
    return kv::newNone();
}

// The table never shrinks: a longer one than asked for stays.
inline PyObject* ensureUniformConverterBody(SplineObject* self, long resolution) {
    // Two entries are the least uniformToPlain can interpolate between; with fewer it answers 0
    // for any parameter.
    if (resolution < 2) resolution = 2;
    // With 100 entries in place, a request for 50 returns at once and one for 200 builds a new
    // table.
    if (self->uniformParameters != nullptr && self->uniformParameters->length >= resolution)
        return kv::newNone();
    return self->table->updateUniformParameters(self, resolution);
}

// Declared ahead because the two refer to each other: the Python wrapper calls this function, and
// this function names the wrapper when it looks for an override.
inline PyObject* toUniformParameter(SplineObject* self, float t, bool skipDispatch);
// Python has already chosen this method, so dispatch is skipped. Looking for an override again
// would send an override that calls its base method back into itself without end.
inline PyObject* pyToUniformParameter(PyObject* self, PyObject* value) {
    float t;
    if (!kv::toFloat(value, t)) return nullptr;
    return toUniformParameter(asSpline(self), t, true);
}
// Native callers pass skipDispatch as false to let a Python subclass answer. An empty result means
// no override ran, and the built-in body takes over.
inline PyObject* toUniformParameter(SplineObject* self, float t, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.toUniformParameter.get(),
                                              kv::method<pyToUniformParameter>(), t))
            return *result;
    return toUniformParameterBody(self, t);
}

inline PyObject* ensureUniformConverter(SplineObject* self, long resolution, bool skipDispatch);
inline PyObject* pyEnsureUniformConverter(PyObject* self, PyObject* value) {
    long resolution;
    if (!toLong(value, resolution)) return nullptr;
    return ensureUniformConverter(asSpline(self), resolution, true);
}
// Follows the same pattern as toUniformParameter: the override's result is returned as it is, and
// the minimum of two entries is applied only in the built-in body.
inline PyObject* ensureUniformConverter(SplineObject* self, long resolution, bool skipDispatch) {
    if (!skipDispatch)
        if (auto result = kv::runOverrideWith(self->object(), names.ensureUniformConverter.get(),
                                              kv::method<pyEnsureUniformConverter>(), resolution))
            return *result;
    return ensureUniformConverterBody(self, resolution);
}

}  // namespace kalvor::spline_core
