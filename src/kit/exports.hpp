// Native free functions and constants shared between modules. A module publishes them in one
// attribute, a dict from name to a list of capsules (one per form); each capsule's name is the
// declaration text of the C++ type it points to. A binder takes the form whose text equals the
// declaration it was compiled against, and fails the import when there is none.
#pragma once
#include "kit/declaration.hpp"
#include "kit/ref.hpp"
#include <type_traits>

namespace kv {

inline constexpr const char* kExportsAttribute = "__kv_exports__";

class Exports {
public:
    explicit Exports(PyObject* module) : module_(module) {}

    // Publishes `function` under `name` as one more form of that name.
    template <class F>
        requires std::is_function_v<F>
    bool function(const char* name, F* pointer) {
        return add(name, reinterpret_cast<void*>(pointer), declarationOf<F>.text);
    }

    // The same under the text of a Spelled declaration.
    template <class S>
        requires isSpelled<S>
    bool function(const char* name, typename S::Type* pointer) {
        return add(name, reinterpret_cast<void*>(pointer), S::text.text);
    }

    template <class T>
        requires(!std::is_function_v<T>)
    bool constant(const char* name, const T* value) {
        return add(name, const_cast<void*>(static_cast<const void*>(value)), declarationOf<T>.text);
    }

private:
    bool add(const char* name, void* pointer, const char* declaration) {
        PyObject* dict = exportsDict();
        if (dict == nullptr) return false;
        Ref capsule = Ref::steal(PyCapsule_New(pointer, declaration, nullptr));
        if (!capsule) return false;
        PyObject* forms = PyDict_GetItemString(dict, name);  // borrowed
        if (forms == nullptr) {
            Ref fresh = Ref::steal(PyList_New(0));
            if (!fresh || PyDict_SetItemString(dict, name, fresh.get()) < 0) return false;
            forms = fresh.get();
        }
        return PyList_Append(forms, capsule.get()) == 0;
    }

    PyObject* exportsDict() {
        if (dict_) return dict_.get();
        Ref dict = Ref::steal(PyDict_New());
        if (!dict || PyModule_AddObjectRef(module_, kExportsAttribute, dict.get()) < 0) return nullptr;
        dict_ = std::move(dict);
        return dict_.get();
    }

    PyObject* module_;
    Ref dict_;
};

// A sibling module imported at start-up, from which functions, constants and types are bound.
class Sibling {
public:
    explicit Sibling(const char* name) : name_(name), module_(Ref::steal(PyImport_ImportModule(name))) {}
    explicit operator bool() const { return static_cast<bool>(module_); }
    const char* name() const { return name_; }
    PyObject* module() const { return module_.get(); }

    template <class F>
        requires std::is_function_v<F>
    bool function(const char* name, F*& out) {
        void* pointer = find(name, declarationOf<F>.text);
        out = reinterpret_cast<F*>(pointer);
        return pointer != nullptr;
    }

    template <class S>
        requires isSpelled<S>
    bool function(const char* name, typename S::Type*& out) {
        void* pointer = find(name, S::text.text);
        out = reinterpret_cast<typename S::Type*>(pointer);
        return pointer != nullptr;
    }

    template <class T>
        requires(!std::is_function_v<T>)
    bool constant(const char* name, const T*& out) {
        void* pointer = find(name, declarationOf<T>.text);
        out = static_cast<const T*>(pointer);
        return pointer != nullptr;
    }

private:
    void* find(const char* name, const char* declaration) {
        if (!module_) return nullptr;
        Ref dict = Ref::steal(PyObject_GetAttrString(module_.get(), kExportsAttribute));
        if (!dict || !PyDict_Check(dict.get())) {
            if (!PyErr_Occurred() || PyErr_ExceptionMatches(PyExc_AttributeError)) {
                PyErr_Clear();
                PyErr_Format(PyExc_ImportError, "%s publishes no native functions (looking for %s)",
                             name_, name);
            }
            return nullptr;
        }
        PyObject* forms = PyDict_GetItemString(dict.get(), name);
        if (forms == nullptr || !PyList_Check(forms)) {
            PyErr_Format(PyExc_ImportError, "%s does not export %s", name_, name);
            return nullptr;
        }
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(forms); ++i) {
            PyObject* capsule = PyList_GET_ITEM(forms, i);
            const char* text = PyCapsule_GetName(capsule);
            if (text == nullptr) return nullptr;
            if (std::string_view(text) == declaration) return PyCapsule_GetPointer(capsule, text);
        }
        Ref listing = Ref::steal(PyObject_Repr(forms));
        PyErr_Format(PyExc_ImportError,
                     "%s exports %s with another declaration: expected '%s', offered %S", name_, name,
                     declaration, listing ? listing.get() : Py_None);
        return nullptr;
    }

    const char* name_;
    Ref module_;
};

}  // namespace kv
