// Matrix4x4List's own operations: all matrices at once into Euler rotations or quaternions, by the
// orientation services of kalvor.math.
#pragma once
#include "kalvor/data_structures/lists/core_lists/math_services.hpp"
#include "kalvor/data_structures/lists/core_lists/state.hpp"

#include <type_traits>

namespace kalvor::core_lists {

// Gives Matrix4x4ListClass two Python methods that pass the whole list to a kalvor.math service
// and return its result unchanged. Both are instances of convert, which reads the optional
// isNormalized and makes the call. For another list class, methods() compiles to nothing and
// registers no method.
template <class C>
struct Matrix4x4Methods {
    // The names are template arguments because a PyMethodDef entry has no room for extra data:
    // each pair yields its own plain function.
    template <const char* Method, const char* Service>
    static PyObject* convert(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
        static constexpr kv::Signature<1> signature{Method, {"isNormalized"}, 0};
        std::array<PyObject*, 1> given;
        if (!signature.bind(args, nargs, kwnames, given)) return nullptr;
        bool isNormalized = false;
        if (given[0] != nullptr && !kv::toTruth(given[0], isNormalized)) return nullptr;
        return callMathService(Service, self, truthObject(isNormalized));
    }

    // Named static arrays, since a string literal cannot be a template argument.
    static constexpr char toEulers[] = "toEulers";
    static constexpr char toQuaternions[] = "toQuaternions";
    static constexpr char toEulerList[] = "matrix4x4ListToEulerList";
    static constexpr char toQuaternionList[] = "matrix4x4ListToQuaternionList";

    static void methods(std::vector<PyMethodDef>& out) {
        if constexpr (std::is_same_v<C, Matrix4x4ListClass>) {
            out.push_back({toEulers, kv::method(convert<toEulers, toEulerList>),
                           METH_FASTCALL | METH_KEYWORDS, nullptr});
            out.push_back({toQuaternions, kv::method(convert<toQuaternions, toQuaternionList>),
                           METH_FASTCALL | METH_KEYWORDS, nullptr});
        }
    }
};

}  // namespace kalvor::core_lists
