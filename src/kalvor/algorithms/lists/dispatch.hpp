// What the list algorithm modules share: choosing a variant by the representation of a data type's
// default value, the check of the data type name, and the module body's imports.
#pragma once
#include "kalvor/data_structures/lists/polygon_index_list.hpp"
#include "kalvor/data_structures/lists/rawlist.hpp"
#include "kit/kit.hpp"

#include <array>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace kalvor::list_algorithms {

// In the order the default value is tested.
enum class Representation { pythonList, typedList, polygonList };

// The imported objects, bound as the module's attributes in the order given, as its body binds them.
inline bool bindImports(PyObject* module,
                        std::initializer_list<std::pair<const char*, kv::Constant*>> imports) {
    for (auto [name, value] : imports)
        if (!value->make() || PyModule_AddObjectRef(module, name, value->get()) < 0) return false;
    return true;
}

// The module's own published function objects, handed out by the selectors as they are.
inline bool keepPublished(PyObject* module,
                          std::initializer_list<std::pair<const char*, PyObject**>> functions) {
    for (auto [name, held] : functions) {
        PyObject* function = PyObject_GetAttrString(module, name);
        if (function == nullptr) return false;
        Py_XSETREF(*held, function);  // kept for the life of the process
    }
    return true;
}

// The data type is a str of exactly that type, or None, which the registry answers for itself.
inline bool checkDataType(PyObject* dataType) {
    if (dataType == Py_None || PyUnicode_CheckExact(dataType)) return true;
    kv::raiseArgumentType("dataType", &PyUnicode_Type, dataType);
    return false;
}

// A Python list argument: exactly the built-in list, or None.
inline bool checkPythonList(const char* name, PyObject* value) {
    if (value == Py_None || PyList_CheckExact(value)) return true;
    kv::raiseArgumentType(name, &PyList_Type, value);
    return false;
}

class Selection {
public:
    bool bind() {
        kv::Sibling rawlist(rawlist::kModule);
        kv::Sibling polygonIndexList(polygon_index_list::kModule);
        return getDefaultValue_.make() &&
               kv::bindClass<rawlist::RawListObject>(rawlist, "RawList", rawList_) &&
               polygons_.bind(polygonIndexList);
    }

    // The registry is asked afresh at every selection: its answer for a name may change.
    bool select(PyObject* getSocketClass, PyObject* dataType, Representation& out) const {
        if (!checkDataType(dataType)) return false;
        kv::Ref socketClass = kv::Ref::steal(PyObject_CallOneArg(getSocketClass, dataType));
        if (!socketClass) return false;
        kv::Ref value = kv::Ref::steal(PyObject_CallMethodNoArgs(socketClass.get(), getDefaultValue_.get()));
        if (!value) return false;
        if (PyList_Check(value.get()))
            out = Representation::pythonList;
        else if (PyObject_TypeCheck(value.get(), rawList_))
            out = Representation::typedList;
        else if (polygons_.check(value.get()))
            out = Representation::polygonList;
        else
            return kv::raiseBare(PyExc_NotImplementedError) != nullptr;
        return true;
    }

    PyTypeObject* rawList() const { return rawList_; }
    const polygon_index_list::PolygonIndexListClass& polygons() const { return polygons_; }

private:
    kv::Constant getDefaultValue_{kv::intern<"getDefaultValue">};
    PyTypeObject* rawList_ = nullptr;
    polygon_index_list::PolygonIndexListClass polygons_;
};

// One of the three variants by representation, a new reference.
inline PyObject* chosen(Representation representation, PyObject* pythonList, PyObject* typedList,
                        PyObject* polygonList) {
    switch (representation) {
        case Representation::pythonList: return Py_NewRef(pythonList);
        case Representation::typedList: return Py_NewRef(typedList);
        case Representation::polygonList: return Py_NewRef(polygonList);
    }
    return nullptr;
}

// A module's three published variants, one per representation, which its selector hands out as
// they are.
class Variants {
public:
    bool keep(PyObject* module, const char* pythonList, const char* typedList, const char* polygonList) {
        return keepPublished(
            module, {{pythonList, &pythonList_}, {typedList, &typedList_}, {polygonList, &polygonList_}});
    }

    PyObject* select(const Selection& selection, PyObject* getSocketClass, PyObject* dataType) const {
        Representation representation;
        if (!selection.select(getSocketClass, dataType, representation)) return nullptr;
        return chosen(representation, pythonList_, typedList_, polygonList_);
    }

private:
    PyObject* pythonList_ = nullptr;
    PyObject* typedList_ = nullptr;
    PyObject* polygonList_ = nullptr;
};

// A module attribute as the module's code reads its globals at call time: a script may replace it.
inline kv::Ref global(PyObject* module, PyObject* name) {
    PyObject* value = PyDict_GetItemWithError(PyModule_GetDict(module), name);
    if (value == nullptr && !PyErr_Occurred())
        PyErr_Format(PyExc_NameError, "name '%U' is not defined", name);
    return kv::Ref::borrow(value);
}

// The Python face of F: its arguments bound by position or keyword under the names of S.
template <std::size_t N, const kv::Signature<N>& S, auto F>
PyObject* pyBound(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, N> bound;
    if (!S.bind(args, nargs, kwnames, bound)) return nullptr;
    return std::apply(F, bound);
}

inline constexpr int kFastcall = METH_FASTCALL | METH_KEYWORDS;

}  // namespace kalvor::list_algorithms
