// The override rule of overridable native operations: a native call on an instance that has an
// instance dictionary runs whatever the ordinary attribute look-up finds under the operation's
// name, unless that is the class's own built-in method bound to this very instance. Instances
// without a dictionary skip the look-up, so native callers pay one type test.
#pragma once
#include <optional>
#include <type_traits>

#include "kit/boundary.hpp"
#include "kit/errors.hpp"
#include "kit/ref.hpp"

namespace kv {

// nullopt: no override, run the native body. Otherwise the override's result (null on error).
// `call` receives the attribute found and makes the call; its arguments are built only then.
template <class Call>
requires std::is_invocable_r_v<PyObject*, Call, PyObject*> std::optional<PyObject*> runOverride(
    PyObject* self, PyObject* name, Method own, Call&& call) {
    if (Py_TYPE(self)->tp_dictoffset == 0) return std::nullopt;
    Ref attribute = Ref::steal(PyObject_GetAttr(self, name));
    if (!attribute) return nullptr;
    if (PyCFunction_Check(attribute.get()) && PyCFunction_GET_FUNCTION(attribute.get()) == own.function &&
        PyCFunction_GET_SELF(attribute.get()) == self)
        return std::nullopt;
    return call(attribute.get());
}

inline std::optional<PyObject*> runOverride(PyObject* self, PyObject* name, Method own) {
    return runOverride(self, name, own, [](PyObject* f) { return PyObject_CallNoArgs(f); });
}

inline std::optional<PyObject*> runOverride(PyObject* self, PyObject* name, Method own, PyObject* argument) {
    return runOverride(self, name, own,
                       [argument](PyObject* f) { return PyObject_CallOneArg(f, argument); });
}

// Native argument values as the Python objects an override receives.
inline Ref overrideArgument(PyObject* value) { return Ref::borrow(value); }
inline Ref overrideArgument(bool value) { return Ref::borrow(value ? Py_True : Py_False); }
inline Ref overrideArgument(double value) { return Ref::steal(PyFloat_FromDouble(value)); }
inline Ref overrideArgument(float value) { return overrideArgument(static_cast<double>(value)); }
inline Ref overrideArgument(long long value) { return Ref::steal(PyLong_FromLongLong(value)); }
inline Ref overrideArgument(long value) { return Ref::steal(PyLong_FromLong(value)); }
inline Ref overrideArgument(int value) { return Ref::steal(PyLong_FromLong(value)); }

// The rule for operations with native arguments (numbers, objects), converted only when an
// override is found: runOverrideWith(self, name, own, index, value).
template <class... Args>
requires(sizeof...(Args) > 0) std::optional<PyObject*> runOverrideWith(PyObject* self, PyObject* name,
                                                                       Method own, Args... args) {
    return runOverride(self, name, own, [&](PyObject* f) -> PyObject* {
        Ref converted[] = {overrideArgument(args)...};
        PyObject* objects[sizeof...(Args)];
        for (std::size_t i = 0; i < sizeof...(Args); ++i) {
            if (!converted[i]) return nullptr;
            objects[i] = converted[i].get();
        }
        return PyObject_Vectorcall(f, objects, sizeof...(Args), nullptr);
    });
}

// An override's result that native callers read as an instance of `type` (a subclass is fine),
// or None where `noneAllowed`; anything else is "Cannot convert X to Y". Takes the result over.
inline PyObject* checkedOverrideResult(PyObject* result, PyTypeObject* type, bool noneAllowed) {
    if (result == nullptr) return nullptr;
    if ((noneAllowed && result == Py_None) || PyObject_TypeCheck(result, type)) return result;
    Ref owned = Ref::steal(result);
    return raiseCannotConvert(result, type);
}

}  // namespace kv
