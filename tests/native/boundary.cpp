// Functions and slots whose bodies throw, bound through the kit boundary as every module binds
// them: what reaches Python must be an exception of the interpreter, never std::terminate.
#include <new>
#include <stdexcept>
#include <string_view>

#include "kvtest.hpp"

namespace kvtest {
namespace {

// A name that matches none of the three, or an argument that is not a str, ends in the int at the
// bottom, so every call throws.
[[noreturn]] void throwNamed(PyObject* name) {
    const char* text = PyUnicode_Check(name) ? PyUnicode_AsUTF8(name) : nullptr;
    std::string_view kind = text != nullptr ? text : "";
    if (kind == "bad_alloc") throw std::bad_alloc();
    if (kind == "length_error") throw std::length_error("vector::reserve");
    if (kind == "runtime_error") throw std::runtime_error("broken on purpose");
    // An int does not derive from std::exception, so only a catch-all handler can stop it.
    throw 42;
}

PyObject* throwingFunction(PyObject*, PyObject* kind) { throwNamed(kind); }

// Keyword values are not counted in nargs, so a call with one keyword and no positional argument
// gets the TypeError, raised the ordinary way without a throw.
PyObject* throwingKeywords(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject*) {
    if (nargs != 1) return kv::raise(PyExc_TypeError, "one argument");
    throwNamed(args[0]);
}

// An object whose slots throw the exception named at construction.
struct Thrower {
    // A strong reference, taken in construct and given up in release.
    PyObject_HEAD PyObject* kind;
};

// Without Py_TPFLAGS_BASETYPE, which makeType sets by default, Python code cannot subclass it.
PyTypeObject throwerType = kv::makeType("_kvtest.Thrower", sizeof(Thrower), Py_TPFLAGS_DEFAULT);

Thrower* asThrower(PyObject* object) { return reinterpret_cast<Thrower*>(object); }

// The "U" format refuses anything but a str and lends the reference, so the object takes one of
// its own to outlive the argument tuple.
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject*) {
    PyObject* kind = nullptr;
    if (!PyArg_ParseTuple(args, "U", &kind)) return nullptr;
    PyObject* object = type->tp_alloc(type, 0);
    if (object != nullptr) asThrower(object)->kind = Py_NewRef(kind);
    return object;
}

// Throws while the object is released, when its kind ends in "!".
void release(PyObject* object) {
    // The reference moves out of the object first, because the name is still read after tp_free
    // has given the memory back.
    kv::Ref kind = kv::Ref::steal(asThrower(object)->kind);
    Py_TYPE(object)->tp_free(object);
    Py_ssize_t n = PyUnicode_GetLength(kind.get());
    // "bad_alloc!" has length 10, so the first 9 characters name std::bad_alloc. The other slots
    // pass the name on with its mark, match nothing and throw 42.
    if (n > 0 && PyUnicode_ReadChar(kind.get(), n - 1) == '!')
        throwNamed(kv::Ref::steal(PyUnicode_Substring(kind.get(), 0, n - 1)).get());
}

// The slots below differ in return type because the interpreter's failure marker does too: null
// for a pointer, -1 for Py_ssize_t and int.
PyObject* representation(PyObject* object) { throwNamed(asThrower(object)->kind); }
Py_ssize_t length(PyObject* object) { throwNamed(asThrower(object)->kind); }
int contains(PyObject* object, PyObject*) { throwNamed(asThrower(object)->kind); }
PyObject* getValue(PyObject* object, void*) { throwNamed(asThrower(object)->kind); }
int setValue(PyObject* object, PyObject*, void*) { throwNamed(asThrower(object)->kind); }
PyObject* method(PyObject* object, PyObject*) { throwNamed(asThrower(object)->kind); }

PySequenceMethods sequence{};
PyGetSetDef attributes[] = {
    {"value", kv::slot<getValue>(), kv::slot<setValue>(), nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyMethodDef throwerMethods[] = {
    {"method", kv::method<method>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The slots must be filled before PyType_Ready, which derives __repr__, __len__ and the like from
// those it finds set.
bool bind() {
    sequence.sq_length = kv::slot<length>();
    sequence.sq_contains = kv::slot<contains>();
    throwerType.tp_new = kv::slot<construct>();
    throwerType.tp_dealloc = kv::slot<release>();
    throwerType.tp_repr = kv::slot<representation>();
    throwerType.tp_as_sequence = &sequence;
    throwerType.tp_getset = attributes;
    throwerType.tp_methods = throwerMethods;
    return PyType_Ready(&throwerType) == 0;
}

// Returns the class itself, not an instance; the test calls the result with a kind.
PyObject* thrower(PyObject*, PyObject*) { return Py_NewRef(kv::asObject(&throwerType)); }

const PyMethodDef methods[] = {
    {"throwingFunction", kv::method<throwingFunction>(), METH_O, nullptr},
    {"throwingKeywords", kv::method<throwingKeywords>(), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"Thrower", kv::method<thrower>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"boundary", methods, bind});

}  // namespace
}  // namespace kvtest
