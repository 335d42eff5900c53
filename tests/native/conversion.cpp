// Native faces of kalvor.math.conversion, bound as a sibling binds them: setting structs from Python
// values, making host objects from structs, and the by-value conversions with their pending error.
#include "kalvor/math/conversion.hpp"
#include "kvtest.hpp"

#include <cstring>
#include <string_view>
#include <type_traits>

namespace kvtest {
namespace {

using namespace kalvor;
namespace conv = kalvor::conversion;

// Both pointers stay null until bind fills them; the functions below call them without a check.
template <class Struct>
struct Bound {
    conv::Setter<Struct>* set = nullptr;
    conv::Maker<Struct>* make = nullptr;
};

Bound<Vector3> vector3;
Bound<Euler3> euler3;
Bound<Matrix4> matrix4;
Bound<Quaternion> quaternion;
// These return the struct itself, which leaves no room for an error marker: a failure shows only
// as a pending exception.
conv::ByValue<Vector3>* toVector3 = nullptr;
conv::ByValue<Euler3>* toEuler3 = nullptr;
conv::ByValue<Matrix4>* toMatrix4 = nullptr;

// The chain stops at the first function that does not bind, leaving the later pointers null, and
// bind then returns false.
bool bind() {
    kv::Sibling module(conv::kModule);
    return module.function("setMatrix4", matrix4.set) && module.function("toPyMatrix4", matrix4.make) &&
           module.function("setVector3", vector3.set) && module.function("toPyVector3", vector3.make) &&
           module.function("setEuler3", euler3.set) && module.function("toPyEuler3", euler3.make) &&
           module.function("setQuaternion", quaternion.set) &&
           module.function("toPyQuaternion", quaternion.make) &&
           module.function("toVector3", toVector3) && module.function("toEuler3", toEuler3) &&
           module.function("toMatrix4", toMatrix4);
}

// A struct as a tuple of its fields in storage order (the Euler order code last), and back.
PyObject* fields(const Vector3& v) { return Py_BuildValue("(ddd)", double{v.x}, double{v.y}, double{v.z}); }
// The order code is widened to int because the "i" format reads an int from the variable
// arguments.
PyObject* fields(const Euler3& e) {
    return Py_BuildValue("(dddi)", double{e.x}, double{e.y}, double{e.z}, int{e.order});
}
PyObject* fields(const Quaternion& q) {
    return Py_BuildValue("(dddd)", double{q.w}, double{q.x}, double{q.y}, double{q.z});
}
PyObject* fields(const Matrix4& m) {
    // Reads the matrix as 16 consecutive floats from a11 on, so it relies on a11 coming first and
    // on no padding between the fields.
    const float* f = &m.a11;
    kv::Ref tuple = kv::Ref::steal(PyTuple_New(16));
    if (!tuple) return nullptr;
    for (Py_ssize_t i = 0; i < 16; ++i) {
        PyObject* item = PyFloat_FromDouble(f[i]);
        // The Ref drops the partly filled tuple here; a tuple may be released with slots still
        // null.
        if (item == nullptr) return nullptr;
        // PyTuple_SET_ITEM takes over the reference to item, so it is not released here.
        PyTuple_SET_ITEM(tuple.get(), i, item);
    }
    return tuple.release();
}

// Inverse of fields: 16 entries for a Matrix4, 3 for a Vector3, 4 for a Quaternion or an Euler3.
// After a failure the caller must not use `out`, since the float branch may have written its first
// entries.
template <class Struct>
bool fromFields(PyObject* tuple, Struct& out) {
    constexpr Py_ssize_t count = std::is_same_v<Struct, Matrix4> ? 16 : std::is_same_v<Struct, Vector3> ? 3 : 4;
    if (!PyTuple_Check(tuple) || PyTuple_GET_SIZE(tuple) != count) {
        kv::raise(PyExc_TypeError, "expected a tuple of %zd fields", count);
        return false;
    }
    // Euler3 cannot be filled as an array of floats: its fourth field is a one-byte integer. It is
    // assigned only after all four entries have converted.
    if constexpr (std::is_same_v<Struct, Euler3>) {
        double v[3];
        for (int i = 0; i < 3; ++i)
            if (!kv::toDouble(PyTuple_GET_ITEM(tuple, i), v[i])) return false;
        long order = PyLong_AsLong(PyTuple_GET_ITEM(tuple, 3));
        // -1 is also a valid result of PyLong_AsLong, so only the pending exception tells a
        // failure apart.
        if (order == -1 && PyErr_Occurred()) return false;
        out = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
               static_cast<std::int8_t>(order)};
    } else {
        float* f = reinterpret_cast<float*>(&out);
        for (Py_ssize_t i = 0; i < count; ++i)
            if (!kv::toFloat(PyTuple_GET_ITEM(tuple, i), f[i])) return false;
    }
    return true;
}

// A sentinel that no successful conversion here writes, to show what a failure leaves.
template <class Struct>
Struct sentinel() {
    Struct s;
    std::memset(&s, 0x41, sizeof s);  // every float 12.078431, the order code 65
    return s;
}

// Runs a setter on a sentinel target and reports a failed conversion as data, not by raising it,
// so the test sees the exception together with what the target then holds. Fields still at the
// sentinel value were not written. A SystemError is raised only when the setter breaks its
// protocol: null without an exception, or a result other than None.
template <class Struct>
PyObject* trySetWith(conv::Setter<Struct>* set, PyObject* value) {
    Struct target = sentinel<Struct>();
    kv::Ref result = kv::Ref::steal(set(&target, value));
    kv::Ref error;
    if (!result) {
        if (!PyErr_Occurred()) return kv::raise(PyExc_SystemError, "error marker without exception");
        PyObject *type, *val, *traceback;
        // Fetching clears the pending exception, so fields below runs with none set. Normalizing
        // turns the value into a real exception instance, since a fetched one may still be a bare
        // message or null.
        PyErr_Fetch(&type, &val, &traceback);
        PyErr_NormalizeException(&type, &val, &traceback);
        Py_XDECREF(type);
        Py_XDECREF(traceback);
        // Takes over the reference PyErr_Fetch gave; the type and traceback were dropped above.
        error = kv::Ref::steal(val);
    } else if (result.get() != Py_None) {
        return kv::raise(PyExc_SystemError, "a setter returned something other than None");
    }
    kv::Ref out = kv::Ref::steal(fields(target));
    if (!out) return nullptr;
    // "O" adds references of its own, so both Refs can release theirs on return. Without an error
    // the second entry is None.
    return Py_BuildValue("(OO)", out.get(), error ? error.get() : Py_None);
}

// The maker gets a pointer to a local, valid only during the call.
template <class Struct>
PyObject* makeWith(conv::Maker<Struct>* make, PyObject* tuple) {
    Struct value;
    if (!fromFields(tuple, value)) return nullptr;
    return make(&value);
}

template <class Struct>
PyObject* byValueWith(conv::ByValue<Struct>* convert, PyObject* value) {
    // An exception already pending would be taken for one from the conversion, so the call is not
    // made.
    if (PyErr_Occurred()) return nullptr;
    Struct result = convert(value);
    // The struct cannot signal failure, as a vector of zeros is also an ordinary result; the
    // pending exception decides, and the struct is then discarded.
    if (PyErr_Occurred()) return nullptr;
    return fields(result);
}

// trySet(kind, value) -> (fields of the target afterwards, exception or None)
PyObject* trySet(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return kv::raise(PyExc_TypeError, "trySet(kind, value)");
    // Null with an exception set when kind is not a str. The text belongs to args[0], so the view
    // over it holds for the whole call.
    const char* kind = PyUnicode_AsUTF8(args[0]);
    if (kind == nullptr) return nullptr;
    std::string_view k(kind);
    if (k == "Vector3") return trySetWith(vector3.set, args[1]);
    if (k == "Euler3") return trySetWith(euler3.set, args[1]);
    if (k == "Matrix4") return trySetWith(matrix4.set, args[1]);
    if (k == "Quaternion") return trySetWith(quaternion.set, args[1]);
    return kv::raise(PyExc_ValueError, "no kind %s", kind);
}

// make(kind, fields) -> the host object the maker returns
PyObject* make(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return kv::raise(PyExc_TypeError, "make(kind, fields)");
    const char* kind = PyUnicode_AsUTF8(args[0]);
    if (kind == nullptr) return nullptr;
    std::string_view k(kind);
    if (k == "Vector3") return makeWith(vector3.make, args[1]);
    if (k == "Euler3") return makeWith(euler3.make, args[1]);
    if (k == "Matrix4") return makeWith(matrix4.make, args[1]);
    if (k == "Quaternion") return makeWith(quaternion.make, args[1]);
    return kv::raise(PyExc_ValueError, "no kind %s", kind);
}

// byValue(kind, value) -> fields of the returned struct; raises the pending error
PyObject* byValue(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return kv::raise(PyExc_TypeError, "byValue(kind, value)");
    const char* kind = PyUnicode_AsUTF8(args[0]);
    if (kind == nullptr) return nullptr;
    std::string_view k(kind);
    if (k == "Vector3") return byValueWith(toVector3, args[1]);
    if (k == "Euler3") return byValueWith(toEuler3, args[1]);
    if (k == "Matrix4") return byValueWith(toMatrix4, args[1]);
    // "Quaternion" ends here too, as no by-value conversion is bound for it.
    return kv::raise(PyExc_ValueError, "no kind %s", kind);
}

// One declaration text for each of the three function shapes, setter, maker and by-value, each
// taken with a different struct.
PyObject* conversionDeclarations(PyObject*, PyObject*) {
    return Py_BuildValue("(sss)", kv::declarationOf<conv::Setter<Euler3>>.text,
                         kv::declarationOf<conv::Maker<Matrix4>>.text,
                         kv::declarationOf<conv::ByValue<Vector3>>.text);
}

// METH_FASTCALL without METH_KEYWORDS makes the interpreter refuse keywords itself, so these
// functions take no kwnames parameter.
const PyMethodDef methods[] = {
    {"conversionTrySet", kv::method<trySet>(), METH_FASTCALL, nullptr},
    {"conversionMake", kv::method<make>(), METH_FASTCALL, nullptr},
    {"conversionByValue", kv::method<byValue>(), METH_FASTCALL, nullptr},
    {"conversionDeclarations", kv::method<conversionDeclarations>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"conversion", methods, bind});

}  // namespace
}  // namespace kvtest
