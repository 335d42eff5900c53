// kalvor.algorithms.rotations.direction_rotation: where a local axis points after an Euler rotation,
// and the rotation that turns a local axis along a direction and a second one towards a guide.
#include "kalvor/algorithms/rotations/direction_rotation.hpp"

#include "kalvor/data_structures/list_stubs/rawlist_stub.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/math/conversion.hpp"
#include "kalvor/math/matrix.hpp"
#include "kalvor/math/vector.hpp"
#include "kit/kit.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace kalvor::direction_rotation {
namespace {

using rawlist_stub::RawListStubObject;
using rawlist_stub::RawListStubTable;

// ---- Bound at start-up

core_lists::ListClass<Vector3> vector3DList;
core_lists::ListClass<Euler3> eulerList;
core_lists::ListClass<Matrix4> matrix4x4List;
PyTypeObject* rawListStubType = nullptr;
const RawListStubTable* rawListStub = nullptr;

conversion::ByValue<Vector3>* toVector3 = nullptr;
conversion::ByValue<Euler3>* toEuler3 = nullptr;
conversion::Maker<Vector3>* toPyVector3 = nullptr;
conversion::Maker<Matrix4>* toPyMatrix4 = nullptr;
matrix::SetIdentity<Matrix4>* setIdentityMatrix = nullptr;
matrix::SetRotation<Matrix3>* setRotationMatrix = nullptr;
matrix::TransformVec3InPlace<Matrix3>* transformVec3AsDirection_InPlace = nullptr;
vector::DoubleVectorFunction* crossVec3 = nullptr;
vector::SingleVectorFunction* normalizeVec3 = nullptr;
vector::InPlaceFunction* normalizeVec3_InPlace = nullptr;

kv::Constant axixNumbersName{kv::intern<"axixNumbers">};
kv::Constant defaultTrackAxis{kv::intern<"Z">};
kv::Constant defaultGuideAxis{kv::intern<"X">};
kv::Constant defaultDirection{[] { return Py_BuildValue("(iii)", 0, 0, 0); }};
kv::Constant defaultGuide{[] { return Py_BuildValue("(iii)", 0, 0, 1); }};

// The unit vectors by axis code, written once by the start-up.
Vector3 axisVectors[kAxisCount];

// ---- The native core

// Exact comparisons: -0.0 counts as zero, a NaN component does not.
bool isZero(const Vector3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// The result's columns by track axis (0..5) and guide axis (0..2), taken from the frame vectors
// 1 = x, 2 = y, 3 = z, negative for the negated vector. x is the guide axis's column, ±z the track
// axis's; zero rows are the pairs on one line, which never get here.
constexpr std::int8_t kColumns[kAxisCount][kGuideAxisCount][3] = {
    {{0, 0, 0}, {3, 1, 2}, {3, -2, 1}},     // X
    {{1, 3, -2}, {0, 0, 0}, {2, 3, 1}},     // Y
    {{1, 2, 3}, {-2, 1, 3}, {0, 0, 0}},     // Z
    {{0, 0, 0}, {-3, 1, -2}, {-3, 2, 1}},   // -X
    {{1, -3, 2}, {0, 0, 0}, {-2, -3, 1}},   // -Y
    {{1, -2, -3}, {2, 1, -3}, {0, 0, 0}},   // -Z
};

void directionToMatrix_LowLevel(Matrix4* target, Vector3* direction, Vector3* guide,
                                std::int8_t trackAxis, std::int8_t guideAxis) {
    // Callers pass checked codes; any other pair still reads no table outside its entries.
    bool known = trackAxis >= 0 && trackAxis < kAxisCount && guideAxis >= 0 &&
                 guideAxis < kGuideAxisCount;
    if (!known || trackAxis % 3 == guideAxis || isZero(*direction)) {
        setIdentityMatrix(target);
        return;
    }
    Vector3 z, g, y, x;
    normalizeVec3(&z, direction);
    normalizeVec3(&g, guide);
    crossVec3(&y, &z, &g);
    if (isZero(y)) {
        // The guide lies along the direction: the world axis of the guide takes its place.
        Vector3 axis = axisVectors[guideAxis];
        crossVec3(&y, &z, &axis);
        if (isZero(y)) y = axis;
    }
    crossVec3(&x, &y, &z);

    const Vector3* frame[3] = {&x, &y, &z};
    Vector3 c[3];
    for (int i = 0; i < 3; ++i) {
        int pick = kColumns[trackAxis][guideAxis][i];
        Vector3 v = *frame[std::abs(pick) - 1];
        if (pick < 0) v = {-v.x, -v.y, -v.z};
        normalizeVec3_InPlace(&v);
        c[i] = v;
    }
    *target = {c[0].x, c[1].x, c[2].x, 0,  //
               c[0].y, c[1].y, c[2].y, 0,  //
               c[0].z, c[1].z, c[2].z, 0,  //
               0,      0,      0,      1};
}

// The direction of axis `code` after the rotation `euler`.
Vector3 rotatedAxis(Euler3* euler, int code) {
    Matrix3 m;
    setRotationMatrix(&m, euler);
    Vector3 v = axisVectors[code];
    transformVec3AsDirection_InPlace(&v, &m);
    return v;
}

// ---- Python faces

template <class E>
kv::Ref newList(const core_lists::ListClass<E>& listClass, Py_ssize_t length) {
    return kv::Ref::steal(reinterpret_cast<PyObject*>(listClass.create(length)));
}

// The code of an axis name in the module's public axixNumbers, read afresh at each call. Anyone may
// change that dict, so a code that is no integer below `count` raises instead of indexing a table.
bool lookUpAxis(PyObject* module, PyObject* name, const char* role, int count, std::int8_t& code) {
    kv::Ref numbers = kv::Ref::steal(PyObject_GetAttr(module, axixNumbersName.get()));
    if (!numbers) return false;
    kv::Ref value = kv::Ref::steal(PyObject_GetItem(numbers.get(), name));
    if (!value) return false;
    if (PyLong_Check(value.get())) {
        int overflow = 0;
        long long found = PyLong_AsLongLongAndOverflow(value.get(), &overflow);
        if (overflow == 0 && found >= 0 && found < count) {
            code = static_cast<std::int8_t>(found);
            return true;
        }
    }
    PyErr_Format(PyExc_ValueError, "%s %R has the code %R in axixNumbers, expected 0 to %d", role,
                 name, value.get(), count - 1);
    return false;
}

// An axis name must be a str; None gets through to the look-up and its KeyError.
bool checkAxisName(PyObject* axis) {
    if (axis == Py_None || PyUnicode_Check(axis)) return true;
    kv::raiseArgumentType("axis", &PyUnicode_Type, axis);
    return false;
}

// Binds (rotation value, axis name) and looks the axis up; the value's own check comes first, as an
// argument's type test does.
bool bindRotationCall(const kv::Signature<2>& signature, PyObject* module, PyObject* const* args,
                      Py_ssize_t nargs, PyObject* kwnames, bool (*checkValue)(PyObject*),
                      PyObject*& value, std::int8_t& code) {
    std::array<PyObject*, 2> bound;
    if (!signature.bind(args, nargs, kwnames, bound)) return false;
    value = bound[0];
    return checkValue(value) && checkAxisName(bound[1]) &&
           lookUpAxis(module, bound[1], "axis", kAxisCount, code);
}

bool anyRotation(PyObject*) { return true; }

bool isEulerList(PyObject* value) { return eulerList.argument(value, "rotations") != nullptr; }

constexpr kv::Signature<2> eulerToDirectionSignature{"eulerToDirection", {"rotation", "axis"}, 2};

PyObject* pyEulerToDirection(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    PyObject* rotation;
    std::int8_t code;
    if (!bindRotationCall(eulerToDirectionSignature, module, args, nargs, kwnames, anyRotation,
                          rotation, code))
        return nullptr;
    Euler3 euler = toEuler3(rotation);
    if (PyErr_Occurred()) return nullptr;
    Vector3 direction = rotatedAxis(&euler, code);
    return toPyVector3(&direction);
}

constexpr kv::Signature<2> eulersToDirectionsSignature{"eulersToDirections", {"rotations", "axis"}, 2};

PyObject* pyEulersToDirections(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
    PyObject* rotationsObject;
    std::int8_t code;
    if (!bindRotationCall(eulersToDirectionsSignature, module, args, nargs, kwnames, isEulerList,
                          rotationsObject, code))
        return nullptr;
    auto* rotations = reinterpret_cast<core_lists::EulerList*>(rotationsObject);
    Py_ssize_t length = rotations->length;
    kv::Ref result = newList(vector3DList, length);
    if (!result) return nullptr;
    // Making the result can run a finaliser, and a finaliser can resize the rotations.
    if (rotations->length != length)
        return kv::raise(PyExc_RuntimeError, "EulerList changed size during eulersToDirections");
    auto* directions = reinterpret_cast<core_lists::Vector3DList*>(result.get());
    for (Py_ssize_t i = 0; i < length; ++i)
        directions->data[i] = rotatedAxis(&rotations->data[i], code);
    return result.release();
}

constexpr kv::Signature<4> directionToMatrixSignature{
    "directionToMatrix", {"direction", "guide", "trackAxis", "guideAxis"}, {"'Z'", "'X'"}};

// The two axis codes of a call, defaults "Z" and "X".
bool lookUpAxes(PyObject* module, PyObject* trackAxis, PyObject* guideAxis, std::int8_t& track,
                std::int8_t& guide) {
    return lookUpAxis(module, trackAxis ? trackAxis : defaultTrackAxis.get(), "trackAxis",
                      kAxisCount, track) &&
           lookUpAxis(module, guideAxis ? guideAxis : defaultGuideAxis.get(), "guideAxis",
                      kGuideAxisCount, guide);
}

PyObject* pyDirectionToMatrix(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
    std::array<PyObject*, 4> bound;
    if (!directionToMatrixSignature.bind(args, nargs, kwnames, bound)) return nullptr;
    Vector3 direction = toVector3(bound[0]);
    if (PyErr_Occurred()) return nullptr;
    Vector3 guide = toVector3(bound[1]);
    if (PyErr_Occurred()) return nullptr;
    std::int8_t track, guideCode;
    if (!lookUpAxes(module, bound[2], bound[3], track, guideCode)) return nullptr;
    Matrix4 m;
    directionToMatrix_LowLevel(&m, &direction, &guide, track, guideCode);
    return toPyMatrix4(&m);
}

// Holds a vector list's buffer in place while a view keeps a pointer into it: conversions of the
// other arguments run Python code, and growth refuses while the count is up, as for a memory view.
class Pin {
public:
    explicit Pin(PyObject* value)
        : list_(vector3DList.check(value) ? reinterpret_cast<core_lists::Vector3DList*>(value)
                                          : nullptr) {
        if (list_ != nullptr) ++list_->exports;
    }
    ~Pin() {
        if (list_ != nullptr) --list_->exports;
    }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

private:
    core_lists::Vector3DList* list_;  // the caller's argument keeps it alive
};

kv::Ref makeView(PyObject* listOrElement, PyObject* defaultElement) {
    return kv::Ref::steal(PyObject_CallFunctionObjArgs(kv::asObject(rawListStubType),
                                                       kv::asObject(vector3DList.type),
                                                       listOrElement, defaultElement, nullptr));
}

RawListStubObject* asView(const kv::Ref& view) {
    return reinterpret_cast<RawListStubObject*>(view.get());
}

long suggestedLength(const kv::Ref& view) {
    return rawListStub->getSuggestedLength(reinterpret_cast<list_stub::ListStubObject*>(view.get()));
}

constexpr kv::Signature<4> directionsToMatricesSignature{
    "directionsToMatrices", {"directions", "guides", "trackAxis", "guideAxis"}, {"'Z'", "'X'"}};

PyObject* pyDirectionsToMatrices(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
    std::array<PyObject*, 4> bound;
    if (!directionsToMatricesSignature.bind(args, nargs, kwnames, bound)) return nullptr;
    // Each list is held from just before its view takes its buffer to the end of the call.
    Pin directionsPin(bound[0]);
    kv::Ref directions = makeView(bound[0], defaultDirection.get());
    if (!directions) return nullptr;
    Pin guidesPin(bound[1]);
    kv::Ref guides = makeView(bound[1], defaultGuide.get());
    if (!guides) return nullptr;
    Py_ssize_t length = std::max(suggestedLength(directions), suggestedLength(guides));
    kv::Ref result = newList(matrix4x4List, length);
    if (!result) return nullptr;
    std::int8_t track, guide;
    if (!lookUpAxes(module, bound[2], bound[3], track, guide)) return nullptr;
    auto* matrices = reinterpret_cast<core_lists::Matrix4x4List*>(result.get());
    for (Py_ssize_t i = 0; i < length; ++i)
        directionToMatrix_LowLevel(&matrices->data[i],
                                   static_cast<Vector3*>(rawListStub->get(asView(directions), i)),
                                   static_cast<Vector3*>(rawListStub->get(asView(guides), i)),
                                   track, guide);
    return result.release();
}

PyMethodDef methods[] = {
    {"eulerToDirection", kv::method<pyEulerToDirection>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<eulerToDirectionSignature>},
    {"eulersToDirections", kv::method<pyEulersToDirections>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<eulersToDirectionsSignature>},
    {"directionToMatrix", kv::method<pyDirectionToMatrix>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<directionToMatrixSignature>},
    {"directionsToMatrices", kv::method<pyDirectionsToMatrices>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<directionsToMatricesSignature>},
    {nullptr, nullptr, 0, nullptr},
};

// ---- Start-up

bool bindSiblings() {
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling rawListStubModule(rawlist_stub::kModule);
    kv::Sibling conversionModule(conversion::kModule);
    kv::Sibling matrixModule(matrix::kModule);
    kv::Sibling vectorModule(vector::kModule);
    const RawListStubTable* table = nullptr;
    bool bound = vector3DList.bind(coreLists, "Vector3DList") &&
                 eulerList.bind(coreLists, "EulerList") &&
                 matrix4x4List.bind(coreLists, "Matrix4x4List") &&
                 kv::bindType<RawListStubObject>(rawListStubModule, "RawListStub", rawListStubType,
                                                 table) &&
                 conversionModule.function("toVector3", toVector3) &&
                 conversionModule.function("toEuler3", toEuler3) &&
                 conversionModule.function("toPyVector3", toPyVector3) &&
                 conversionModule.function("toPyMatrix4", toPyMatrix4) &&
                 matrixModule.function("setIdentityMatrix", setIdentityMatrix) &&
                 matrixModule.function("setRotationMatrix", setRotationMatrix) &&
                 matrixModule.function("transformVec3AsDirection_InPlace",
                                       transformVec3AsDirection_InPlace) &&
                 vectorModule.function("crossVec3", crossVec3) &&
                 vectorModule.function("normalizeVec3", normalizeVec3) &&
                 vectorModule.function("normalizeVec3_InPlace", normalizeVec3_InPlace);
    rawListStub = table;
    return bound;
}

constexpr const char* kAxisNames[kAxisCount] = {"X", "Y", "Z", "-X", "-Y", "-Z"};

bool publishAxisNumbers(PyObject* module) {
    kv::Ref numbers = kv::Ref::steal(PyDict_New());
    if (!numbers) return false;
    for (int code = 0; code < kAxisCount; ++code) {
        kv::Ref value = kv::Ref::steal(PyLong_FromLong(code));
        if (!value || PyDict_SetItemString(numbers.get(), kAxisNames[code], value.get()) < 0)
            return false;
    }
    return PyModule_AddObjectRef(module, "axixNumbers", numbers.get()) == 0;
}

// The unit vectors come through the outside conversion, as every other vector of the module does.
bool fillAxisVectors() {
    constexpr int units[kAxisCount][3] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},
                                          {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (int code = 0; code < kAxisCount; ++code) {
        const int* u = units[code];
        kv::Ref tuple = kv::Ref::steal(Py_BuildValue("(iii)", u[0], u[1], u[2]));
        if (!tuple) return false;
        axisVectors[code] = toVector3(tuple.get());
        if (PyErr_Occurred()) return false;
    }
    return true;
}

bool startUp(PyObject* module) {
    return bindSiblings() &&
           kv::makeConstants({&axixNumbersName, &defaultTrackAxis, &defaultGuideAxis,
                              &defaultDirection, &defaultGuide}) &&
           publishAxisNumbers(module) && fillAxisVectors() &&
           PyModule_AddFunctions(module, methods) == 0;
}

}  // namespace
}  // namespace kalvor::direction_rotation

KV_MODULE(direction_rotation, kalvor::direction_rotation)
