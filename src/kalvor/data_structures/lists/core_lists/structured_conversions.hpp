// Structured elements: host math values through the bound conversion module, edges on our own.
#pragma once
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/data_structures/lists/core_lists/bound.hpp"
#include "kalvor/data_structures/lists/core_lists/scalar_conversions.hpp"

namespace kalvor::core_lists {

// Carries structured values between Python and the element structs through static from and toPy
// pairs. For the math structs both directions go to members of the shared `bound` object, picked
// at compile time by the template arguments, so those members must be set before the first
// conversion. Edges need none of them: each end passes through the 32-bit unsigned integer
// conversion.
template <class Struct, auto Setter, auto Maker>
struct HostMathConversion {
    using Value = Struct;
    // The setter's result serves only as a success signal: the reference is dropped here, and null
    // becomes false.
    static bool from(PyObject* value, Struct* target) {
        kv::Ref done = kv::Ref::steal((bound.*Setter)(target, value));
        return static_cast<bool>(done);
    }
    static PyObject* toPy(const Struct* value) { return (bound.*Maker)(const_cast<Struct*>(value)); }
};

using Vector3Conversion = HostMathConversion<Vector3, &Bound::setVector3, &Bound::toPyVector3>;
using Euler3Conversion = HostMathConversion<Euler3, &Bound::setEuler3, &Bound::toPyEuler3>;
using Matrix4Conversion = HostMathConversion<Matrix4, &Bound::setMatrix4, &Bound::toPyMatrix4>;
using QuaternionConversion =
    HostMathConversion<Quaternion, &Bound::setQuaternion, &Bound::toPyQuaternion>;

struct EdgeIndicesConversion {
    using Value = EdgeIndices;
    static bool from(PyObject* value, EdgeIndices* target) {
        Py_ssize_t length = PyObject_Length(value);
        if (length < 0) return false;
        if (length != 2) {
            PyErr_SetString(PyExc_TypeError, "length has to be 2");
            return false;
        }
        // Both ends are converted into a local first, so a failure on the second item leaves the
        // target without a half-written edge.
        EdgeIndices edge;
        return item(value, 0, &edge.v1) && item(value, 1, &edge.v2) && (*target = edge, true);
    }
    static PyObject* toPy(const EdgeIndices* value) {
        // Each k reads an unsigned long from the variable arguments, which is wider than the field
        // on some platforms, hence the casts.
        return Py_BuildValue("(kk)", static_cast<unsigned long>(value->v1),
                             static_cast<unsigned long>(value->v2));
    }

private:
    // value[i] as the interpreter gives it, so a mapping answers with its value under the key i.
    static bool item(PyObject* value, long index, std::uint32_t* target) {
        kv::Ref key = kv::Ref::steal(PyLong_FromLong(index));
        if (!key) return false;
        kv::Ref found = kv::Ref::steal(PyObject_GetItem(value, key.get()));
        return found && IntegerConversion<std::uint32_t>::from(found.get(), target);
    }
};

}  // namespace kalvor::core_lists
