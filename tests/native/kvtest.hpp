// Sections of the native test module: each file binds what it tests at the module's start-up, as a
// sibling module would, and contributes its functions.
#pragma once
#include "kit/kit.hpp"

#include <vector>

namespace kvtest {

inline constexpr char kModule[] = "_kvtest";

struct Section {
    const char* name;
    const PyMethodDef* methods;  // ends with an entry whose name is null
    bool (*bind)();              // runs once at import; false fails the import
};

std::vector<Section>& sections();

struct Register {
    explicit Register(Section section) { sections().push_back(section); }
};

// The argument must be an instance of `type`, else "Cannot convert ...".
template <class Object>
Object* expect(PyObject* value, PyTypeObject* type) {
    if (PyObject_TypeCheck(value, type)) return reinterpret_cast<Object*>(value);
    kv::raiseCannotConvert(value, type);
    return nullptr;
}

}  // namespace kvtest
