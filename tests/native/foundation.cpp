// Native faces of the list foundation: RawList's slots, the segment lookup, and binds that must fail.
#include "kalvor/data_structures/lists/rawlist.hpp"
#include "kalvor/utils/lists.hpp"
#include "kvtest.hpp"

namespace kvtest {
namespace {

using kalvor::rawlist::RawListObject;
using kalvor::rawlist::RawListTable;

// Exposes native list entry points to Python and provides calls whose binding is meant to fail.
// The bind fills four shared pointers, which the slot and segment functions use without a null
// check, so it must have succeeded first. The failing cases look their modules up again and bind
// into local variables, which leaves those shared pointers alone. They return None if the bind
// unexpectedly succeeds and otherwise pass the binding error on to Python.
PyTypeObject* rawListType = nullptr;
const RawListTable* rawListTable = nullptr;
kalvor::lists::FindListSegmentLowLevel* lowLevel = nullptr;
kalvor::lists::FindListSegment* nativeForm = nullptr;

// The chain stops at the first failure, leaving the later pointers null; the false result then
// fails the import, so no function here runs with a half-filled set.
bool bind() {
    kv::Sibling rawlist(kalvor::rawlist::kModule);
    kv::Sibling lists(kalvor::lists::kModule);
    return kv::bindType<RawListObject>(rawlist, "RawList", rawListType, rawListTable) &&
           lists.function("findListSegment_LowLevel", lowLevel) &&
           lists.function("findListSegment", nativeForm);
}

// Calls one of the four slots through the instance's own table, as type-independent code does.
PyObject* rawListSlot(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return kv::raise(PyExc_TypeError, "rawListSlot(list, name)");
    // The type check has to come before any use of list->table, since the cast itself verifies
    // nothing.
    auto* list = expect<RawListObject>(args[0], rawListType);
    if (list == nullptr) return nullptr;
    const char* name = PyUnicode_AsUTF8(args[1]);
    if (name == nullptr) return nullptr;
    std::string_view slot(name);
    // The table is read from the instance and not from rawListTable, so a subclass that installs
    // its own table has its own slots called.
    if (slot == "getPointer") {
        void* pointer = list->table->getPointer(list);
        // A null buffer pointer becomes None, which a test can tell apart from an address.
        if (pointer == nullptr) Py_RETURN_NONE;
        return PyLong_FromVoidPtr(pointer);
    }
    if (slot == "getElementSize") return PyLong_FromLong(list->table->getElementSize(list));
    if (slot == "getLength") return PyLong_FromSsize_t(list->table->getLength(list));
    if (slot == "getCapacity") return PyLong_FromSsize_t(list->table->getCapacity(list));
    return kv::raise(PyExc_ValueError, "no slot %s", name);
}

PyObject* findListSegmentLowLevel(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 3) return kv::raise(PyExc_TypeError, "findListSegment_LowLevel(amount, cyclic, parameter)");
    long amount = PyLong_AsLong(args[0]);
    int cyclic = PyObject_IsTrue(args[1]);
    double parameter = PyFloat_AsDouble(args[2]);
    // One check after the three conversions is enough, because a pending error stays set. The
    // returned values can't show failure alone: -1 and -1.0 are also valid inputs.
    if (PyErr_Occurred()) return nullptr;
    // The -7 values mark places the call didn't write. If it wrote nothing, Python would see ((-7,
    // -7), -7.0).
    long index[2] = {-7, -7};
    float factor = -7.0f;
    // The parameter is narrowed to float here, so a Python value such as 0.1 reaches the function
    // rounded to single precision. The factor is widened back to double without further rounding.
    lowLevel(amount, cyclic, static_cast<float>(parameter), index, &factor);
    return Py_BuildValue("((ll)d)", index[0], index[1], static_cast<double>(factor));
}

PyObject* findListSegmentNative(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 3) return kv::raise(PyExc_TypeError, "findListSegmentNative(amount, cyclic, parameter)");
    long amount = PyLong_AsLong(args[0]);
    int cyclic = PyObject_IsTrue(args[1]);
    double parameter = PyFloat_AsDouble(args[2]);
    if (PyErr_Occurred()) return nullptr;
    // This form builds its own Python result, so the object, or null with its error, goes straight
    // to the caller.
    return nativeForm(amount, cyclic, static_cast<float>(parameter));
}

// Binding against a declaration that differs from the published one must fail the bind.
PyObject* bindWrongDeclaration(PyObject*, PyObject*) {
    kv::Sibling lists(kalvor::lists::kModule);
    // The third parameter is double here, while the working call above passes a float. The name is
    // the same one bind uses, so only the declaration can make this lookup fail.
    void (*wrong)(long, int, double, long*, float*) = nullptr;
    if (!lists.function("findListSegment_LowLevel", wrong)) return nullptr;
    Py_RETURN_NONE;
}

PyObject* bindMissingFunction(PyObject*, PyObject*) {
    kv::Sibling lists(kalvor::lists::kModule);
    // The pointer type is the one bind uses for findListSegment, which leaves the name as the only
    // reason for failure.
    kalvor::lists::FindListSegment* missing = nullptr;
    if (!lists.function("findListSegmentTwice", missing)) return nullptr;
    Py_RETURN_NONE;
}

// Adds a pointer behind the real object, so its size is larger than RawListObject and the size
// given to bindType in bindWrongSize can't match.
struct TooLarge {
    RawListObject base;
    void* extra;
};

PyObject* bindWrongSize(PyObject*, PyObject*) {
    kv::Sibling rawlist(kalvor::rawlist::kModule);
    PyTypeObject* type = nullptr;
    const RawListTable* table = nullptr;
    if (!kv::bindType<TooLarge>(rawlist, "RawList", type, table)) return nullptr;
    Py_RETURN_NONE;
}

// A start-up that returns success with an error pending: the module must not stay in sys.modules.
PyObject* startWithPendingError(PyObject*, PyObject*) {
    // The definition is static because a module object keeps a pointer to it after this call
    // returns.
    static PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_kvtest_pending", nullptr, -1, nullptr};
    return kv::startModule(&definition, [](PyObject*) {
        PyErr_SetString(PyExc_RuntimeError, "left pending");
        return true;
    });
}

PyObject* declarationTexts(PyObject*, PyObject*) {
    // The four samples cover a function type taken from a library header, a function of plain
    // values, one with pointer and const parameters, and a type that isn't a function.
    return Py_BuildValue("(ssss)", kv::declarationOf<kalvor::lists::FindListSegmentLowLevel>.text,
                         kv::declarationOf<double(double, double)>.text,
                         kv::declarationOf<PyObject*(PyObject*, char**, const float*)>.text,
                         kv::declarationOf<double>.text);
}

const PyMethodDef methods[] = {
    {"rawListSlot", kv::method<rawListSlot>(), METH_FASTCALL, nullptr},
    {"findListSegment_LowLevel", kv::method<findListSegmentLowLevel>(), METH_FASTCALL, nullptr},
    {"findListSegmentNative", kv::method<findListSegmentNative>(), METH_FASTCALL, nullptr},
    {"bindWrongDeclaration", kv::method<bindWrongDeclaration>(), METH_NOARGS, nullptr},
    {"bindMissingFunction", kv::method<bindMissingFunction>(), METH_NOARGS, nullptr},
    {"bindWrongSize", kv::method<bindWrongSize>(), METH_NOARGS, nullptr},
    {"declarationTexts", kv::method<declarationTexts>(), METH_NOARGS, nullptr},
    {"startWithPendingError", kv::method<startWithPendingError>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"foundation", methods, bind});

}  // namespace
}  // namespace kvtest
