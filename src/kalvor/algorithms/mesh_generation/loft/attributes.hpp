// The public attributes both lofts share, by field: an exact list or str (or None), 32-bit integers,
// single-precision floats and a truth value; and their construction and life with the collector.
#pragma once
#include "kalvor/algorithms/mesh_generation/loft/state.hpp"

#include <cstdint>

namespace kalvor::loft {

enum class Held { list, str };

template <class Loft>
Loft* asLoft(PyObject* object) {
    return reinterpret_cast<Loft*>(object);
}

// Deleting an attribute of any other kind; the closure is the attribute's name.
inline int refuseDeletion(void* closure) {
    PyErr_Format(PyExc_NotImplementedError, "%s cannot be deleted", static_cast<const char*>(closure));
    return -1;
}

template <class Loft, PyObject* Loft::*Field>
PyObject* getHeld(PyObject* object, void*) {
    return Py_NewRef(asLoft<Loft>(object)->*Field);
}

// Deleting stores None. The old value goes after the new one is in place: releasing a list can
// run Python code that reads the loft.
template <class Loft, PyObject* Loft::*Field, Held Kind>
int setHeld(PyObject* object, PyObject* value, void*) {
    if (value == nullptr) value = Py_None;
    bool fits = Kind == Held::list ? PyList_CheckExact(value) : PyUnicode_CheckExact(value);
    if (value != Py_None && !fits) {
        PyErr_Format(PyExc_TypeError, "Expected %s, got %.200s", Kind == Held::list ? "list" : "str",
                     Py_TYPE(value)->tp_name);
        return -1;
    }
    Py_SETREF(asLoft<Loft>(object)->*Field, Py_NewRef(value));
    return 0;
}

// An int as it is, otherwise the value's truncating conversion or its index; a str has neither.
inline bool toInteger(PyObject* value, int& out) {
    PyNumberMethods* number = Py_TYPE(value)->tp_as_number;
    kv::Ref integer;
    if (PyLong_Check(value) || (number != nullptr && number->nb_int != nullptr))
        integer = kv::toPyInt(value);
    else if (number != nullptr && number->nb_index != nullptr)
        integer = kv::Ref::steal(PyNumber_Index(value));
    else
        return kv::fail(kv::raiseIntegerRequired());
    if (!integer) return false;
    long long wide = PyLong_AsLongLong(integer.get());
    if (wide == -1 && PyErr_Occurred()) return false;
    if (wide < INT32_MIN || wide > INT32_MAX) {
        PyErr_SetString(PyExc_OverflowError, "value too large to convert to int");
        return false;
    }
    out = static_cast<int>(wide);
    return true;
}

template <class>
struct MemberOf;
template <class C, class M>
struct MemberOf<M C::*> {
    using Class = C;
    using Type = M;
};

// The conversions of each kind of number field, both ways.
template <class T>
struct Number;
template <>
struct Number<int> {
    static bool convert(PyObject* value, int& out) { return toInteger(value, out); }
    static PyObject* make(int value) { return PyLong_FromLong(value); }
};
template <>
struct Number<float> {
    static bool convert(PyObject* value, float& out) { return kv::toFloat(value, out); }
    static PyObject* make(float value) { return PyFloat_FromDouble(value); }
};
template <>
struct Number<bool> {
    static bool convert(PyObject* value, bool& out) { return kv::toTruth(value, out); }
    static PyObject* make(bool value) { return PyBool_FromLong(value); }
};

template <auto Field>
PyObject* getNumber(PyObject* object, void*) {
    using Member = MemberOf<decltype(Field)>;
    return Number<typename Member::Type>::make(asLoft<typename Member::Class>(object)->*Field);
}

template <auto Field>
int setNumber(PyObject* object, PyObject* value, void* closure) {
    using Member = MemberOf<decltype(Field)>;
    if (value == nullptr) return refuseDeletion(closure);
    typename Member::Type converted;
    if (!Number<typename Member::Type>::convert(value, converted)) return -1;
    asLoft<typename Member::Class>(object)->*Field = converted;
    return 0;
}

// The entry of a number or truth attribute; its name is also the closure.
template <auto Field>
PyGetSetDef attribute(const char* name) {
    return {name, kv::slot<getNumber<Field>>(), kv::slot<setNumber<Field>>(), nullptr,
            const_cast<char*>(name)};
}

template <auto Field, Held Kind>
PyGetSetDef heldAttribute(const char* name) {
    using Loft = typename MemberOf<decltype(Field)>::Class;
    return {name, kv::slot<getHeld<Loft, Field>>(), kv::slot<setHeld<Loft, Field, Kind>>(), nullptr, nullptr};
}

inline void clearField(PyObject*& field) { Py_CLEAR(field); }

// A new loft with its defaults: zeroed numbers, None in every held field. The constructor takes no
// arguments, unless a subclass's own __init__ takes them.
template <class Loft, class Table, PyObject* Loft::*... Fields>
struct Life {
    static PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
        bool excess = PyTuple_GET_SIZE(args) != 0 || (kwargs != nullptr && PyDict_GET_SIZE(kwargs) != 0);
        if (excess && type->tp_init == PyBaseObject_Type.tp_init)
            return kv::raise(PyExc_TypeError, "%s() takes no arguments", type->tp_name);
        PyObject* object = type->tp_alloc(type, 0);
        if (object == nullptr) return nullptr;
        Loft* self = asLoft<Loft>(object);
        self->table = table;
        ((self->*Fields = Py_NewRef(Py_None)), ...);
        return object;
    }

    // Only the list can close a cycle.
    static int traverse(PyObject* object, visitproc visit, void* arg) {
        Py_VISIT(asLoft<Loft>(object)->splines);
        return 0;
    }

    // Breaking a cycle leaves None, so native code never meets an empty field.
    static int clear(PyObject* object) {
        Py_SETREF(asLoft<Loft>(object)->splines, Py_NewRef(Py_None));
        return 0;
    }

    static void release(PyObject* object) {
        PyObject_GC_UnTrack(object);
        Loft* self = asLoft<Loft>(object);
        (clearField(self->*Fields), ...);
        Py_TYPE(object)->tp_free(object);
    }

    static void fill(PyTypeObject& type, const Table* own, PyGetSetDef* attributes, PyMethodDef* methods) {
        table = own;
        type.tp_new = kv::slot<construct>();
        type.tp_traverse = kv::slot<traverse>();
        type.tp_clear = kv::slot<clear>();
        type.tp_dealloc = kv::slot<release>();
        type.tp_getset = attributes;
        type.tp_methods = methods;
    }

    static inline const Table* table = nullptr;
};

}  // namespace kalvor::loft
