// The vector, matrix and geometry stand-ins bound by their declarations, as the system's modules
// bind them, each function callable from Python: vectors as 3-sequences, matrices as sequences of
// rows (3 rows pick the Matrix3 form, 4 the Matrix4 form), Eulers as (x, y, z, order).
#include "kalvor/math/geometry.hpp"
#include "kalvor/math/matrix.hpp"
#include "kalvor/math/vector.hpp"
#include "kvtest.hpp"

#include <cstring>
#include <string_view>

namespace kvtest {
namespace {

using namespace kalvor;
namespace vec = kalvor::vector;
namespace mat = kalvor::matrix;
namespace geo = kalvor::geometry;

// ---- Python values to structs and back

bool floats(PyObject* value, float* out, Py_ssize_t count) {
    // PySequence_Fast returns a list or tuple as it is and turns other iterables into a new list.
    // The Ref keeps it alive while borrowed items are read from it.
    kv::Ref items = kv::Ref::steal(PySequence_Fast(value, "expected a sequence"));
    if (!items) return false;
    if (PySequence_Fast_GET_SIZE(items.get()) != count) {
        kv::raise(PyExc_ValueError, "expected %zd items", count);
        return false;
    }
    // A failure part way leaves the earlier items already written to out, so callers use the array
    // only after a true result.
    for (Py_ssize_t i = 0; i < count; ++i)
        if (!kv::toFloat(PySequence_Fast_GET_ITEM(items.get(), i), out[i])) return false;
    return true;
}

// Goes through a local array, so v is assigned only when all three numbers have converted.
bool parse(PyObject* value, Vector3& v) {
    float f[3];
    if (!floats(value, f, 3)) return false;
    v = {f[0], f[1], f[2]};
    return true;
}

// Does not use floats, because the fourth item is an integer order and not a float. For (0.1, 0.2,
// 0.3, 1) the first three fill f and the 1 becomes the order.
bool parse(PyObject* value, Euler3& e) {
    kv::Ref items = kv::Ref::steal(PySequence_Fast(value, "expected (x, y, z, order)"));
    if (!items) return false;
    if (PySequence_Fast_GET_SIZE(items.get()) != 4) {
        kv::raise(PyExc_ValueError, "expected (x, y, z, order)");
        return false;
    }
    float f[3];
    for (Py_ssize_t i = 0; i < 3; ++i)
        if (!kv::toFloat(PySequence_Fast_GET_ITEM(items.get(), i), f[i])) return false;
    long order = PyLong_AsLong(PySequence_Fast_GET_ITEM(items.get(), 3));
    // -1 is also a valid integer result, so only a pending exception marks a failed conversion.
    if (order == -1 && PyErr_Occurred()) return false;
    e = {f[0], f[1], f[2], static_cast<std::int8_t>(order)};
    return true;
}

// Tells the two matrix types apart by size alone: 16 floats give 4, and anything else gives 3. It
// is meant for Matrix3 and Matrix4 only.
template <class M>
constexpr Py_ssize_t sizeOf = sizeof(M) == sizeof(Matrix4) ? 4 : 3;

// Vector3 and Euler3 arguments go to the plain overloads above, which are preferred over a
// template, so this one is left with the matrices.
template <class M>
bool parse(PyObject* value, M& m) {
    constexpr Py_ssize_t n = sizeOf<M>;
    kv::Ref rows = kv::Ref::steal(PySequence_Fast(value, "expected rows"));
    if (!rows) return false;
    if (PySequence_Fast_GET_SIZE(rows.get()) != n) {
        kv::raise(PyExc_ValueError, "expected %zd rows", n);
        return false;
    }
    float f[n * n];
    // Row i lands at offset n * i, so row 2, column 1 of a 4x4 matrix is f[9]. A row with too few
    // or too many items is refused by floats.
    for (Py_ssize_t i = 0; i < n; ++i)
        if (!floats(PySequence_Fast_GET_ITEM(rows.get(), i), f + n * i, n)) return false;
    // The byte copy relies on M being n * n floats in row order with no padding; build makes the
    // same assumption in the other direction.
    std::memcpy(&m, f, sizeof m);
    return true;
}

// The d format reads a double from the variable arguments, hence the widening of each component.
PyObject* build(const Vector3& v) { return Py_BuildValue("(ddd)", double{v.x}, double{v.y}, double{v.z}); }

// The reverse of the matrix parse: it returns a tuple of n row tuples, whichever sequence types
// came in.
template <class M>
PyObject* build(const M& m) {
    constexpr Py_ssize_t n = sizeOf<M>;
    float f[n * n];
    std::memcpy(f, &m, sizeof m);
    kv::Ref rows = kv::Ref::steal(PyTuple_New(n));
    if (!rows) return nullptr;
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* row = PyTuple_New(n);
        if (row == nullptr) return nullptr;
        // PyTuple_SET_ITEM hands the row over to rows before the row is filled. If a later float
        // cannot be created, dropping rows releases the row and all items set so far.
        PyTuple_SET_ITEM(rows.get(), i, row);
        for (Py_ssize_t j = 0; j < n; ++j) {
            PyObject* item = PyFloat_FromDouble(f[n * i + j]);
            if (item == nullptr) return nullptr;
            PyTuple_SET_ITEM(row, j, item);
        }
    }
    return rows.release();
}

// The matrix form an argument asks for: 3 rows or 4.
int rowCount(PyObject* value) {
    // PySequence_Size returns -1 with an exception set for an object without a length. The
    // ValueError below is raised only when nothing is pending, so that first error is kept.
    Py_ssize_t n = PySequence_Size(value);
    if (n == 3 || n == 4) return static_cast<int>(n);
    if (!PyErr_Occurred()) kv::raise(PyExc_ValueError, "a matrix has 3 or 4 rows");
    return -1;
}

// Returns false with the TypeError raised, so it can stand first in an || chain and guard the
// reads of the operands after it.
bool arity(Py_ssize_t nargs, Py_ssize_t expected, const char* name) {
    if (nargs == expected) return true;
    kv::raise(PyExc_TypeError, "%s takes %zd arguments", name, expected);
    return false;
}

// ---- kalvor.math.vector

struct {
    // Pointers that bindVector fills. Those sharing a declaration have the same signature, which
    // lets vectorCall handle them in groups.
    vec::DoubleVectorFunction *add, *sub, *mult, *divide, *cross, *project, *reflect, *snap;
    vec::SingleVectorFunction *absolute, *normalize;
    vec::VectorFloatFunction *normalizeLength, *scale;
    vec::MixFunction* mix;
    vec::LengthFunction* length;
    vec::DistanceFunction *distance, *distanceSquared;
    vec::InPlaceFunction* normalizeInPlace;
} v;

// Each lookup is given a typed pointer, and the first one to fail ends the chain with false.
bool bindVector() {
    kv::Sibling m(vec::kModule);
    return m.function("addVec3", v.add) && m.function("subVec3", v.sub) &&
           m.function("multVec3", v.mult) && m.function("divideVec3", v.divide) &&
           m.function("crossVec3", v.cross) && m.function("projectVec3", v.project) &&
           m.function("reflectVec3", v.reflect) && m.function("snapVec3", v.snap) &&
           m.function("absoluteVec3", v.absolute) && m.function("normalizeVec3", v.normalize) &&
           m.function("normalizeLengthVec3", v.normalizeLength) && m.function("scaleVec3", v.scale) &&
           m.function("mixVec3", v.mix) && m.function("lengthVec3", v.length) &&
           m.function("distanceVec3", v.distance) &&
           m.function("distanceSquaredVec3", v.distanceSquared) &&
           m.function("normalizeVec3_InPlace", v.normalizeInPlace);
}

// Null means that the name is not one of the functions taking two vectors. No exception is set, so
// vectorCall goes on to its other groups.
vec::DoubleVectorFunction* doubleVector(std::string_view name) {
    if (name == "addVec3") return v.add;
    if (name == "subVec3") return v.sub;
    if (name == "multVec3") return v.mult;
    if (name == "divideVec3") return v.divide;
    if (name == "crossVec3") return v.cross;
    if (name == "projectVec3") return v.project;
    if (name == "reflectVec3") return v.reflect;
    if (name == "snapVec3") return v.snap;
    return nullptr;
}

// vectorCall(name, *operands): the result vector, or the float for lengths and distances.
PyObject* vectorCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs < 1) return kv::raise(PyExc_TypeError, "vectorCall(name, *operands)");
    // The UTF-8 text belongs to the string object, so text and name stay valid while the argument
    // lives, which covers this whole call.
    const char* text = PyUnicode_AsUTF8(args[0]);
    if (text == nullptr) return nullptr;
    std::string_view name(text);
    // Skips the name, so a[0] is the first operand and n counts operands only: nargs 3 means two
    // operands.
    PyObject* const* a = args + 1;
    Py_ssize_t n = nargs - 1;
    // The result starts at -7 in each component, so a component that a function leaves unwritten
    // shows up in the returned tuple.
    Vector3 x{}, y{}, r{-7.0f, -7.0f, -7.0f};
    float f = 0.0f;
    if (auto* function = doubleVector(name)) {
        if (!arity(n, 2, text) || !parse(a[0], x) || !parse(a[1], y)) return nullptr;
        function(&r, &x, &y);
        return build(r);
    }
    if (name == "absoluteVec3" || name == "normalizeVec3") {
        if (!arity(n, 1, text) || !parse(a[0], x)) return nullptr;
        (name == "absoluteVec3" ? v.absolute : v.normalize)(&r, &x);
        return build(r);
    }
    // Both take a vector and a number and share one signature, so the name only chooses the
    // pointer.
    if (name == "normalizeLengthVec3" || name == "scaleVec3") {
        if (!arity(n, 2, text) || !parse(a[0], x) || !kv::toFloat(a[1], f)) return nullptr;
        (name == "scaleVec3" ? v.scale : v.normalizeLength)(&r, &x, f);
        return build(r);
    }
    if (name == "mixVec3") {
        if (!arity(n, 3, text) || !parse(a[0], x) || !parse(a[1], y) || !kv::toFloat(a[2], f))
            return nullptr;
        v.mix(&r, &x, &y, f);
        return build(r);
    }
    // The length and distance functions return their number directly, so r plays no part here or
    // in the distance branch.
    if (name == "lengthVec3") {
        if (!arity(n, 1, text) || !parse(a[0], x)) return nullptr;
        return PyFloat_FromDouble(v.length(&x));
    }
    if (name == "distanceVec3" || name == "distanceSquaredVec3") {
        if (!arity(n, 2, text) || !parse(a[0], x) || !parse(a[1], y)) return nullptr;
        return PyFloat_FromDouble((name == "distanceVec3" ? v.distance : v.distanceSquared)(&x, &y));
    }
    if (name == "normalizeVec3_InPlace") {
        if (!arity(n, 1, text) || !parse(a[0], x)) return nullptr;
        // Works on the local copy that parse filled, so the caller's sequence is unchanged and the
        // result has to be built from x.
        v.normalizeInPlace(&x);
        return build(x);
    }
    // Reached only when no branch above matched. An operand error has returned earlier, so it is
    // not replaced by this message.
    return kv::raise(PyExc_ValueError, "no vector function %s", text);
}

// ---- kalvor.math.matrix

template <class M>
struct Forms {
    // The operations published under one name for both matrix types. M appears in each pointer
    // type, so one Forms holds the pointers for a single type.
    mat::SetRotation<M>* rotation;
    mat::SetAxisRotation<M>*rotationX, *rotationY, *rotationZ;
    mat::TransformVec3InPlace<M>* directionInPlace;
    mat::NormalizeMatrix3x3Part<M>* normalize;
};

// Pointers that bindMatrix fills. The operations with one form stand here directly, and those with
// two are in three and four.
struct {
    mat::SetIdentity<Matrix4>* identity;
    mat::MultMatrix4* mult;
    mat::MultMatrix3Parts* multParts;
    mat::Mult3xMatrixReversed* mult3Reversed;
    mat::ConvertMatrix3ToMatrix4* convert;
    mat::SetScaleMatrix* scale;
    mat::SetShiftMatrix* shift;
    mat::TransformVec3 *direction, *point;
    mat::TransformVec3InPlace<Matrix4>* pointInPlace;
    mat::SetComposedMatrix* composed;
    Forms<Matrix3> three;
    Forms<Matrix4> four;
} m;

// Runs once for each matrix type with the same six names; only the pointer types differ, and they
// select the form to bind.
template <class M>
bool bindForms(kv::Sibling& module, Forms<M>& forms) {
    return module.function("setRotationMatrix", forms.rotation) &&
           module.function("setRotationXMatrix", forms.rotationX) &&
           module.function("setRotationYMatrix", forms.rotationY) &&
           module.function("setRotationZMatrix", forms.rotationZ) &&
           module.function("transformVec3AsDirection_InPlace", forms.directionInPlace) &&
           module.function("normalizeMatrix_3x3_Part", forms.normalize);
}

// Both Forms are bound from the same sibling after the single-form functions, and any failure
// makes the whole binding false.
bool bindMatrix() {
    kv::Sibling s(mat::kModule);
    return s.function("setIdentityMatrix", m.identity) && s.function("multMatrix4", m.mult) &&
           s.function("multMatrix3Parts", m.multParts) &&
           s.function("mult3xMatrix_Reversed", m.mult3Reversed) &&
           s.function("convertMatrix3ToMatrix4", m.convert) && s.function("setScaleMatrix", m.scale) &&
           s.function("setShiftMatrix", m.shift) &&
           s.function("transformVec3AsDirection", m.direction) &&
           s.function("transformVec3AsPoint", m.point) &&
           s.function("transformVec3AsPoint_InPlace", m.pointInPlace) &&
           s.function("setComposedMatrix", m.composed) && bindForms(s, m.three) &&
           bindForms(s, m.four);
}

// The operations with a Matrix3 and a Matrix4 form; `form` holds the matrix argument or the size.
template <class M>
PyObject* formCall(std::string_view name, const Forms<M>& forms, PyObject* const* a, Py_ssize_t n) {
    M r;
    std::memset(&r, 0x41, sizeof r);  // a sentinel, so an unwritten element shows
    Vector3 x{};
    if (name == "setRotationMatrix") {
        Euler3 e{};
        // The second operand is the size, which matrixCall has already used to choose M, so here
        // it is counted but not read again.
        if (!arity(n, 2, "setRotationMatrix") || !parse(a[0], e)) return nullptr;
        forms.rotation(&r, &e);
        return build(r);
    }
    if (name == "setRotationXMatrix" || name == "setRotationYMatrix" || name == "setRotationZMatrix") {
        float angle;
        if (!arity(n, 2, "setRotationAxisMatrix") || !kv::toFloat(a[0], angle)) return nullptr;
        // The text setRotation is 11 characters long, so name[11] is the axis letter: X in
        // setRotationXMatrix. Z needs no test of its own, because the condition above admits only
        // these three names.
        auto* f = name[11] == 'X' ? forms.rotationX : name[11] == 'Y' ? forms.rotationY : forms.rotationZ;
        f(&r, angle);
        return build(r);
    }
    if (name == "transformVec3AsDirection_InPlace") {
        // In this branch r is the input matrix, so parse overwrites the sentinel. The changed
        // vector x is what gets returned.
        if (!arity(n, 2, "transformVec3AsDirection_InPlace") || !parse(a[0], x) || !parse(a[1], r))
            return nullptr;
        forms.directionInPlace(&x, &r);
        return build(x);
    }
    if (name == "normalizeMatrix_3x3_Part") {
        // The source has its own variable, so r still carries the sentinel when the function
        // writes its result.
        M source;
        if (!arity(n, 1, "normalizeMatrix_3x3_Part") || !parse(a[0], source)) return nullptr;
        forms.normalize(&r, &source);
        return build(r);
    }
    // A string_view does not promise a terminating zero, so the name is printed with an explicit
    // length, which the format expects as an int.
    return kv::raise(PyExc_ValueError, "no two-form matrix function %.*s", int(name.size()), name.data());
}

// matrixCall(name, *operands): the result matrix (as rows) or vector.
PyObject* matrixCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs < 1) return kv::raise(PyExc_TypeError, "matrixCall(name, *operands)");
    const char* text = PyUnicode_AsUTF8(args[0]);
    if (text == nullptr) return nullptr;
    std::string_view name(text);
    PyObject* const* a = args + 1;
    Py_ssize_t n = nargs - 1;
    Matrix4 r, x, y;
    // The same sentinel as in formCall: four bytes of 0x41 read as a float of about 12.08, so an
    // element left unwritten stands out in the returned rows.
    std::memset(&r, 0x41, sizeof r);
    Vector3 u{}, w{-7.0f, -7.0f, -7.0f};
    if (name == "setRotationMatrix" || name == "setRotationXMatrix" || name == "setRotationYMatrix" ||
        name == "setRotationZMatrix") {
        // (value, size): size 3 or 4 picks the form
        if (n != 2) return kv::raise(PyExc_TypeError, "%s(value, size)", text);
        // The size has to be given separately, because neither an Euler nor an angle shows which
        // matrix form is wanted.
        long size = PyLong_AsLong(a[1]);
        if (size == -1 && PyErr_Occurred()) return nullptr;
        return size == 3 ? formCall(name, m.three, a, n) : formCall(name, m.four, a, n);
    }
    if (name == "transformVec3AsDirection_InPlace" || name == "normalizeMatrix_3x3_Part") {
        if (n < 1) return kv::raise(PyExc_TypeError, "%s needs a matrix", text);
        // In both operations the matrix is the last operand: a[1] after a vector, or a[0] when it
        // stands alone. Only its row count is looked at here; formCall checks each row when it
        // parses.
        int rows = rowCount(a[n - 1]);
        if (rows < 0) return nullptr;
        return rows == 3 ? formCall(name, m.three, a, n) : formCall(name, m.four, a, n);
    }
    if (name == "setIdentityMatrix") {
        if (!arity(n, 0, text)) return nullptr;
        m.identity(&r);
        return build(r);
    }
    if (name == "multMatrix4") {
        if (!arity(n, 2, text) || !parse(a[0], x) || !parse(a[1], y)) return nullptr;
        m.mult(&r, &x, &y);
        return build(r);
    }
    if (name == "multMatrix3Parts") {
        long keepFirst;
        if (!arity(n, 3, text) || !parse(a[0], x) || !parse(a[1], y)) return nullptr;
        // As with the Euler order, -1 can be a real value, so only a pending exception makes it an
        // error. The flag is converted after both matrices have parsed.
        if ((keepFirst = PyLong_AsLong(a[2])) == -1 && PyErr_Occurred()) return nullptr;
        m.multParts(&r, &x, &y, static_cast<int>(keepFirst));
        return build(r);
    }
    if (name == "mult3xMatrix_Reversed") {
        // All four are Matrix3, so operands with 4 rows are refused. The three inputs are passed
        // on in the order given, and t receives the result.
        Matrix3 p, q, s, t;
        if (!arity(n, 3, text) || !parse(a[0], p) || !parse(a[1], q) || !parse(a[2], s)) return nullptr;
        m.mult3Reversed(&t, &p, &q, &s);
        return build(t);
    }
    if (name == "convertMatrix3ToMatrix4") {
        Matrix3 p;
        if (!arity(n, 1, text) || !parse(a[0], p)) return nullptr;
        m.convert(&r, &p);
        return build(r);
    }
    if (name == "setScaleMatrix" || name == "setShiftMatrix") {
        if (!arity(n, 1, text) || !parse(a[0], u)) return nullptr;
        (name == "setScaleMatrix" ? m.scale : m.shift)(&r, &u);
        return build(r);
    }
    // The vector comes before the matrix, and the matrix must have 4 rows even for the direction
    // form. The result goes to w, which starts at -7 so that an unwritten component shows.
    if (name == "transformVec3AsDirection" || name == "transformVec3AsPoint") {
        if (!arity(n, 2, text) || !parse(a[0], u) || !parse(a[1], x)) return nullptr;
        (name == "transformVec3AsPoint" ? m.point : m.direction)(&w, &u, &x);
        return build(w);
    }
    if (name == "transformVec3AsPoint_InPlace") {
        if (!arity(n, 2, text) || !parse(a[0], u) || !parse(a[1], x)) return nullptr;
        // The point is changed in the local copy u, which is then returned; the caller's own
        // sequence stays as it was.
        m.pointInPlace(&u, &x);
        return build(u);
    }
    if (name == "setComposedMatrix") {
        Euler3 e{};
        Vector3 s{};
        // The operands are a vector, an Euler of four items and a second vector, handed on in that
        // order.
        if (!arity(n, 3, text) || !parse(a[0], u) || !parse(a[1], e) || !parse(a[2], s)) return nullptr;
        m.composed(&r, &u, &e, &s);
        return build(r);
    }
    return kv::raise(PyExc_ValueError, "no matrix function %s", text);
}

// ---- kalvor.math.geometry

geo::SignedDistancePointToPlane* planeDistance = nullptr;
// Like planeDistance, it takes three vectors by pointer and returns a number, so geometryCall can
// parse the operands the same way for both.
geo::FindNearestLineParameter* lineParameter = nullptr;

bool bindGeometry() {
    kv::Sibling s(geo::kModule);
    return s.function("signedDistancePointToPlane_Normalized", planeDistance) &&
           s.function("findNearestLineParameter", lineParameter);
}

// All three vectors are parsed before the name is looked at, so a malformed vector is reported
// ahead of an unknown name.
PyObject* geometryCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 4) return kv::raise(PyExc_TypeError, "geometryCall(name, a, b, c)");
    const char* text = PyUnicode_AsUTF8(args[0]);
    if (text == nullptr) return nullptr;
    std::string_view name(text);
    Vector3 p, q, r;
    if (!parse(args[1], p) || !parse(args[2], q) || !parse(args[3], r)) return nullptr;
    if (name == "signedDistancePointToPlane_Normalized") return PyFloat_FromDouble(planeDistance(&p, &q, &r));
    if (name == "findNearestLineParameter") return PyFloat_FromDouble(lineParameter(&p, &q, &r));
    return kv::raise(PyExc_ValueError, "no geometry function %s", text);
}

// The three modules are bound in turn, and a failure in one skips those after it.
bool bind() { return bindVector() && bindMatrix() && bindGeometry(); }

// publishedForms(module) -> {name: [declaration text of each form]}, read from the capsules.
PyObject* publishedForms(PyObject*, PyObject* module) {
    // The exports dictionary is held by a Ref for the whole function, because the names and form
    // lists read from it below are borrowed.
    kv::Ref exports = kv::Ref::steal(PyObject_GetAttrString(module, kv::kExportsAttribute));
    if (!exports) return nullptr;
    kv::Ref result = kv::Ref::steal(PyDict_New());
    if (!result) return nullptr;
    Py_ssize_t position = 0;
    PyObject *name, *forms;
    // PyDict_Next must not see its dictionary change size during the walk. New entries go only
    // into result, which is a separate dictionary.
    while (PyDict_Next(exports.get(), &position, &name, &forms)) {
        if (!PyList_Check(forms)) return kv::raise(PyExc_TypeError, "forms of %S are not a list", name);
        kv::Ref texts = kv::Ref::steal(PyList_New(0));
        // The list is stored while still empty and filled afterwards. The dictionary holds the
        // same list object, so the later appends show up in the result.
        if (!texts || PyDict_SetItem(result.get(), name, texts.get()) < 0) return nullptr;
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(forms); ++i) {
            const char* text = PyCapsule_GetName(PyList_GET_ITEM(forms, i));
            // PyCapsule_GetName returns null both for a capsule without a name and on an error, so
            // the pending exception decides. A capsule without a name is listed as an empty text.
            if (text == nullptr && PyErr_Occurred()) return nullptr;
            kv::Ref item = kv::Ref::steal(PyUnicode_FromString(text ? text : ""));
            if (!item || PyList_Append(texts.get(), item.get()) < 0) return nullptr;
        }
    }
    return result.release();
}

// publishedForms takes the module as its single argument; the three call functions are fastcall,
// since their operand count depends on the name.
const PyMethodDef methods[] = {
    {"vectorCall", kv::method<vectorCall>(), METH_FASTCALL, nullptr},
    {"matrixCall", kv::method<matrixCall>(), METH_FASTCALL, nullptr},
    {"geometryCall", kv::method<geometryCall>(), METH_FASTCALL, nullptr},
    {"publishedForms", kv::method<publishedForms>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Built during static initialisation, after the table above it, and passes on this section's name,
// functions and the combined bind.
Register section({"math stand-ins", methods, bind});

}  // namespace
}  // namespace kvtest
