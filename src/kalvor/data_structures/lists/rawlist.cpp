#include "kalvor/data_structures/lists/rawlist.hpp"

#include "kit/kit.hpp"

#include <array>

namespace kalvor::rawlist {
namespace {

PyTypeObject rawListType = kv::makeType(kv::qualified<kModule, "RawList">, sizeof(RawListObject));

// Base operations have no error channel: the NotImplementedError goes to the unraisable hook.
template <class Result>
Result notImplemented(const char* qualifiedName) {
    kv::raiseBare(PyExc_NotImplementedError);
    kv::reportUnraisable(qualifiedName);
    return Result{};
}

void* basePointer(RawListObject*) {
    return notImplemented<void*>(kv::qualified<kModule, "RawList", "getPointer">);
}
int baseElementSize(RawListObject*) {
    return notImplemented<int>(kv::qualified<kModule, "RawList", "getElementSize">);
}
Py_ssize_t baseLength(RawListObject*) {
    return notImplemented<Py_ssize_t>(kv::qualified<kModule, "RawList", "getLength">);
}
Py_ssize_t baseCapacity(RawListObject*) {
    return notImplemented<Py_ssize_t>(kv::qualified<kModule, "RawList", "getCapacity">);
}

constexpr RawListTable rawListTable{basePointer, baseElementSize, baseLength, baseCapacity};

// Bare RawList instances are recycled: at most ten freed objects wait for the next construction.
// The interpreter lock guards the pool.
class Pool {
public:
    static bool serves(PyTypeObject* type) {
        return type->tp_basicsize == static_cast<Py_ssize_t>(sizeof(RawListObject)) &&
               !(type->tp_flags & (Py_TPFLAGS_HEAPTYPE | Py_TPFLAGS_IS_ABSTRACT));
    }
    PyObject* take(PyTypeObject* type) {
        if (count_ == 0) return nullptr;
        PyObject* object = objects_[--count_];
        return PyObject_Init(object, type);  // reference count 1, the requested class
    }
    bool keep(PyObject* object) {
        if (count_ == objects_.size()) return false;
        objects_[count_++] = object;
        return true;
    }

private:
    std::array<PyObject*, 10> objects_{};
    std::size_t count_ = 0;
};

Pool pool;

PyObject* rawListNew(PyTypeObject* type, PyObject*, PyObject*) {
    PyObject* self = Pool::serves(type) ? pool.take(type) : nullptr;
    if (self == nullptr) self = type->tp_alloc(type, 0);
    if (self == nullptr) return nullptr;
    reinterpret_cast<RawListObject*>(self)->table = &rawListTable;
    return self;
}

void rawListDealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    // The finaliser belongs to the release that starts here. Chained from a subclass's release (a
    // typed list's, or the interpreter's for Python subclasses, which runs it itself), the object's
    // resources are already gone, and a finaliser set on the class meanwhile must not see it.
    if (type->tp_dealloc == kv::slot<rawListDealloc>() && type->tp_finalize != nullptr &&
        PyObject_CallFinalizerFromDealloc(self) < 0)
        return;  // revived by its finaliser
    if (Pool::serves(type) && pool.keep(self)) return;
    type->tp_free(self);
}

bool startUp(PyObject* module) {
    rawListType.tp_new = kv::slot<rawListNew>();
    rawListType.tp_dealloc = kv::slot<rawListDealloc>();
    return kv::publishType(module, &rawListType, "RawList", &rawListTable);
}

}  // namespace
}  // namespace kalvor::rawlist

KV_MODULE(rawlist, kalvor::rawlist)
