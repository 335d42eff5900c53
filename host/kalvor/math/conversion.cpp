// Stand-in for the add-on's kalvor.math.conversion: host math objects and plain sequences of
// numbers to the shared structs, and the structs back to new host objects.
#include "kalvor/math/conversion.hpp"

#include "kit/kit.hpp"

namespace kalvor::conversion {
namespace {

// The host's classes, taken once at start-up and kept for the process: the references are never
// dropped, since a static destructor would run after the interpreter is gone.
struct HostClasses {
    // These stay null until importHost has filled them, so the makers and the Euler reader may run
    // only after start-up has succeeded.
    PyTypeObject* vector = nullptr;
    PyTypeObject* euler = nullptr;
    PyTypeObject* matrix = nullptr;
    PyTypeObject* quaternion = nullptr;
} host;

// Stores a class in `out` only once the attribute is known to be one; on failure `out` keeps its
// old value and a Python error is pending.
bool takeClass(PyObject* module, const char* name, PyTypeObject*& out) {
    kv::Ref attribute = kv::Ref::steal(PyObject_GetAttrString(module, name));
    if (!attribute) return false;
    if (!PyType_Check(attribute.get())) {
        PyErr_Format(PyExc_ImportError, "mathutils.%s is not a class", name);
        return false;
    }
    // Ownership of the reference moves into `out` here, which is what keeps the class alive for
    // the process.
    out = reinterpret_cast<PyTypeObject*>(attribute.release());
    return true;
}

// Stops at the first class that cannot be taken, leaving its error pending. The module reference
// may go at the end, since each class is held by its own reference.
bool importHost() {
    kv::Ref module = kv::Ref::steal(PyImport_ImportModule("mathutils"));
    return module && takeClass(module.get(), "Vector", host.vector) &&
           takeClass(module.get(), "Euler", host.euler) &&
           takeClass(module.get(), "Matrix", host.matrix) &&
           takeClass(module.get(), "Quaternion", host.quaternion);
}

// Text and bytes are sequences to the interpreter, but never sequences of numbers.
bool isNumberSequence(PyObject* value) {
    // PySequence_Check only looks for item access, so a value that passes may still fail when
    // asked for its length; callers test that separately.
    return PySequence_Check(value) && !PyUnicode_Check(value) && !PyBytes_Check(value) &&
           !PyByteArray_Check(value);
}

// Reads exactly `count` numbers of a sequence into `out`; `target` and `expected` word the errors.
// Items are fetched one by one with new references, so a sequence changed by an item's own
// conversion can never be read past its end.
bool readNumbers(PyObject* value, float* out, Py_ssize_t count, const char* target,
                 const char* expected) {
    if (!isNumberSequence(value)) {
        PyErr_Format(PyExc_TypeError, "cannot convert %.200s to %s (expected %s)",
                     Py_TYPE(value)->tp_name, target, expected);
        return false;
    }
    // A negative length means the object's own length method raised; that error is passed on as it
    // is.
    Py_ssize_t length = PyObject_Length(value);
    if (length < 0) return false;
    // The length must match exactly: four numbers for a Vector3 are refused, not cut to three.
    if (length != count) {
        PyErr_Format(PyExc_ValueError,
                     "cannot convert a sequence of length %zd to %s (expected %s)", length, target,
                     expected);
        return false;
    }
    for (Py_ssize_t i = 0; i < count; ++i) {
        kv::Ref item = kv::Ref::steal(PySequence_GetItem(value, i));
        if (!item) return false;
        double number = PyFloat_AsDouble(item.get());
        // -1.0 is a valid number as well as the failure result, so only a pending error tells the
        // two apart.
        if (number == -1.0 && PyErr_Occurred()) {
            // Only a TypeError is reworded to name the item. Others, such as the OverflowError of
            // an int too large for a double, reach the caller unchanged.
            if (!PyErr_ExceptionMatches(PyExc_TypeError)) return false;
            PyErr_Clear();
            PyErr_Format(PyExc_TypeError, "cannot convert %.200s (item %zd) to a number for %s",
                         Py_TYPE(item.get())->tp_name, i, target);
            return false;
        }
        // When item 2 fails, items 0 and 1 are already in `out`. The readers below therefore pass
        // a local array and copy it on only after success.
        out[i] = kv::narrowToFloat(number);
    }
    return true;
}

// The `read` overloads share one rule: `out` is assigned after the last check, and false means a
// Python error is pending. `set` and `byValue` choose the overload by struct type.
bool read(Vector3& out, PyObject* value) {
    float v[3];
    if (!readNumbers(value, v, 3, "Vector3", "a mathutils.Vector or a sequence of 3 numbers"))
        return false;
    out = {v[0], v[1], v[2]};
    return true;
}

// A host Euler brings its order string; any other sequence of three numbers is order 0.
bool read(Euler3& out, PyObject* value) {
    int order = 0;
    // The check also accepts subclasses of the host's Euler. The order is settled before the
    // angles, so an unknown order fails without reading any number.
    if (PyObject_TypeCheck(value, host.euler)) {
        kv::Ref text = kv::Ref::steal(PyObject_GetAttrString(value, "order"));
        if (!text) return false;
        Py_ssize_t size = 0;
        // The characters belong to `text`, which must stay alive until the order has been looked
        // up and any error worded.
        const char* chars = PyUnicode_Check(text.get())
                                ? PyUnicode_AsUTF8AndSize(text.get(), &size)
                                : nullptr;
        if (chars == nullptr) {
            // Null has two causes: `text` is no str, with no error set yet, or its UTF-8 encoding
            // failed and has already set one, which must not be replaced.
            if (!PyErr_Occurred())
                PyErr_Format(PyExc_TypeError, "Euler order must be a str, not %.200s",
                             Py_TYPE(text.get())->tp_name);
            return false;
        }
        // The match is exact and case-sensitive: "ZXY" gives 4, while "zxy" gives -1 and is
        // refused below.
        order = eulerOrderCode(std::string_view(chars, static_cast<std::size_t>(size)));
        if (order < 0) {
            PyErr_Format(PyExc_ValueError, "unknown Euler order %R", text.get());
            return false;
        }
    }
    float v[3];
    if (!readNumbers(value, v, 3, "Euler3", "a mathutils.Euler or a sequence of 3 numbers"))
        return false;
    // The cast cannot lose anything, as `order` is 0..5 by now.
    out = {v[0], v[1], v[2], static_cast<std::int8_t>(order)};
    return true;
}

bool read(Matrix4& out, PyObject* value) {
    constexpr const char* expected = "a 4x4 mathutils.Matrix or 4 rows of 4 numbers";
    if (!isNumberSequence(value)) {
        PyErr_Format(PyExc_TypeError, "cannot convert %.200s to Matrix4 (expected %s)",
                     Py_TYPE(value)->tp_name, expected);
        return false;
    }
    Py_ssize_t rows = PyObject_Length(value);
    if (rows < 0) return false;
    if (rows != 4) {
        PyErr_Format(PyExc_ValueError, "cannot convert %zd rows to Matrix4 (expected %s)", rows,
                     expected);
        return false;
    }
    // Rows are gathered flat, row i starting at v + 4 * i, so row 2 fills v[8] to v[11]. A bad row
    // leaves `out` untouched.
    float v[16];
    for (Py_ssize_t i = 0; i < 4; ++i) {
        kv::Ref row = kv::Ref::steal(PySequence_GetItem(value, i));
        if (!row) return false;
        // Holds the name readNumbers puts in its errors, so a failure says which row was at fault.
        // The longest, "row 3 of Matrix4", takes 17 bytes with its terminator.
        char target[32];
        PyOS_snprintf(target, sizeof target, "row %zd of Matrix4", i);
        if (!readNumbers(row.get(), v + 4 * i, 4, target, "4 numbers")) return false;
    }
    // The values go in by field position, so Matrix4 must keep its fields declared row by row.
    out = {v[0], v[1], v[2],  v[3],  v[4],  v[5],  v[6],  v[7],
           v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]};
    return true;
}

bool read(Quaternion& out, PyObject* value) {
    float v[4];
    if (!readNumbers(value, v, 4, "Quaternion",
                     "a mathutils.Quaternion or a sequence of 4 numbers, w first"))
        return false;
    // Position decides here too: w must stay the first field of Quaternion, matching the order
    // toPyQuaternion passes to the host.
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// Converts into a local first, so a failed conversion leaves the target exactly as it was.
template <class Struct>
PyObject* set(Struct* target, PyObject* value) {
    Struct converted;
    if (!read(converted, value)) return nullptr;
    *target = converted;
    return kv::newNone();
}

// A zero result does not itself mean failure: the sequence (0, 0, 0) gives the same Vector3 as an
// error does.
template <class Struct>
Struct byValue(PyObject* value) {
    Struct converted{};
    if (!read(converted, value)) return Struct{};
    return converted;
}

// The outer parentheses are the argument list and the inner ones a single tuple argument, so the
// call is Vector((x, y, z)). With one pair fewer, the class would get three separate arguments.
PyObject* toPyVector3(Vector3* v) {
    return PyObject_CallFunction(kv::asObject(host.vector), "((ddd))", double{v->x}, double{v->y},
                                 double{v->z});
}

PyObject* toPyEuler3(Euler3* e) {
    // The code indexes kEulerOrders below and may come from a struct that was not filled by
    // `read`, so it is checked first.
    if (e->order < 0 || e->order >= static_cast<int>(kEulerOrders.size()))
        return kv::raise(PyExc_ValueError, "invalid Euler order code %d", int{e->order});
    std::string_view order = kEulerOrders[static_cast<std::size_t>(e->order)];
    // Calls Euler((x, y, z), order). `s#` takes a pointer and a Py_ssize_t length; variadic
    // arguments are not converted to fit, hence the explicit cast.
    return PyObject_CallFunction(kv::asObject(host.euler), "((ddd)s#)", double{e->x}, double{e->y},
                                 double{e->z}, order.data(), static_cast<Py_ssize_t>(order.size()));
}

// One argument again, a tuple of four row tuples, in the same row order that `read` expects, so a
// matrix keeps its layout both ways.
PyObject* toPyMatrix4(Matrix4* m) {
    return PyObject_CallFunction(kv::asObject(host.matrix), "(((dddd)(dddd)(dddd)(dddd)))",
                                 double{m->a11}, double{m->a12}, double{m->a13}, double{m->a14},
                                 double{m->a21}, double{m->a22}, double{m->a23}, double{m->a24},
                                 double{m->a31}, double{m->a32}, double{m->a33}, double{m->a34},
                                 double{m->a41}, double{m->a42}, double{m->a43}, double{m->a44});
}

PyObject* toPyQuaternion(Quaternion* q) {
    return PyObject_CallFunction(kv::asObject(host.quaternion), "((dddd))", double{q->w},
                                 double{q->x}, double{q->y}, double{q->z});
}

// The classes are imported before anything is exported, because the makers call them without a
// null check. The chain stops at the first step that fails.
bool startUp(PyObject* module) {
    kv::Exports exports(module);
    return importHost() &&
           exports.function<Setter<Vector3>>("setVector3", set<Vector3>) &&
           exports.function<Setter<Euler3>>("setEuler3", set<Euler3>) &&
           exports.function<Setter<Matrix4>>("setMatrix4", set<Matrix4>) &&
           exports.function<Setter<Quaternion>>("setQuaternion", set<Quaternion>) &&
           exports.function<Maker<Vector3>>("toPyVector3", toPyVector3) &&
           exports.function<Maker<Euler3>>("toPyEuler3", toPyEuler3) &&
           exports.function<Maker<Matrix4>>("toPyMatrix4", toPyMatrix4) &&
           exports.function<Maker<Quaternion>>("toPyQuaternion", toPyQuaternion) &&
           exports.function<ByValue<Vector3>>("toVector3", byValue<Vector3>) &&
           exports.function<ByValue<Euler3>>("toEuler3", byValue<Euler3>) &&
           exports.function<ByValue<Matrix4>>("toMatrix4", byValue<Matrix4>);
}

}  // namespace
}  // namespace kalvor::conversion

KV_MODULE(conversion, kalvor::conversion)
