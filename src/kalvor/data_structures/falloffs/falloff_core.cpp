/*
 * Provides the three base falloff types and the default entries of their method tables. Module
 * start fills both tables before publishing the types, so a module that defines a falloff class
 * can copy a finished table and replace entries. Creation runs in two stages: tp_new allocates,
 * resets the flags and installs the table, then tp_init seals the object. Native calls go through
 * the table pointer held in each object, and an evaluate that was not replaced reports
 * NotImplementedError and yields 0.0.
 */
#include "kalvor/data_structures/falloffs/falloff_core.hpp"

#include "kit/kit.hpp"

namespace kalvor::falloff_core {
namespace {

PyTypeObject falloffType = kv::makeType(kv::qualified<kModule, "Falloff">, sizeof(FalloffObject));
PyTypeObject baseFalloffType =
    kv::makeType(kv::qualified<kModule, "BaseFalloff">, sizeof(BaseFalloffObject));
PyTypeObject compoundFalloffType =
    kv::makeType(kv::qualified<kModule, "CompoundFalloff">, sizeof(CompoundFalloffObject));

// evaluate has no error channel: the error goes to the unraisable hook and the strength is 0.0.
double notImplemented(const char* qualifiedName) {
    kv::raiseBare(PyExc_NotImplementedError);
    kv::reportUnraisable(qualifiedName);
    return 0.0;
}

double baseEvaluate(BaseFalloffObject*, void*, std::int64_t) {
    return notImplemented(kv::qualified<kModule, "BaseFalloff", "evaluate">);
}

PyObject* compoundGetDependencies(CompoundFalloffObject*) {
    return kv::raiseBare(PyExc_NotImplementedError);
}

// Asks the concrete class's table, so a subclass that overrides only getDependencies gets one
// False per child.
PyObject* compoundGetClampingRequirements(CompoundFalloffObject* self) {
    kv::Ref dependencies = kv::Ref::steal(self->table->getDependencies(self));
    if (!dependencies) return nullptr;
    // None has no length, so PyObject_Size would fail on it too; testing first gives an error that
    // names the method at fault.
    if (dependencies.get() == Py_None)
        return kv::raise(PyExc_TypeError, "getDependencies() returned None instead of a list");
    Py_ssize_t count = PyObject_Size(dependencies.get());
    if (count < 0) return nullptr;
    // Only the count is needed from here on, so the list is let go before the result is allocated.
    dependencies.reset();
    kv::Ref requirements = kv::Ref::steal(PyList_New(count));
    if (!requirements) return nullptr;
    // PyList_SET_ITEM takes over a reference, hence a new one for each entry. Three dependencies
    // give [False, False, False], none give an empty list.
    for (Py_ssize_t i = 0; i < count; ++i) PyList_SET_ITEM(requirements.get(), i, Py_NewRef(Py_False));
    return requirements.release();
}

double compoundEvaluate(CompoundFalloffObject*, double*) {
    return notImplemented(kv::qualified<kModule, "CompoundFalloff", "evaluate">);
}

BaseFalloffTable baseFalloffTable{};
CompoundFalloffTable compoundFalloffTable{};

void fillTables() {
    baseFalloffTable.evaluate = baseEvaluate;
    compoundFalloffTable.getDependencies = compoundGetDependencies;
    compoundFalloffTable.getClampingRequirements = compoundGetClampingRequirements;
    compoundFalloffTable.evaluate = compoundEvaluate;
}

// The base initialisation runs in tp_new, so a Python subclass that skips __init__ still gets its
// table and empty fields; arguments are ignored at every level.
PyObject* newFalloff(PyTypeObject* type, PyObject*, PyObject*) {
    // The type passed in may be a subclass, so tp_alloc reserves that subclass's size, not just
    // the size of FalloffObject.
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr) return nullptr;
    asFalloff(self)->clamped = 0;
    asFalloff(self)->sealed = 0;
    return self;
}

PyObject* newBaseFalloff(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* self = newFalloff(type, args, kwargs);
    if (self == nullptr) return nullptr;
    auto* falloff = reinterpret_cast<BaseFalloffObject*>(self);
    falloff->table = &baseFalloffTable;
    // The field owns a reference from the start, so a reader finds None rather than a null pointer
    // if no constructor sets it; releaseBaseFalloff gives the reference back.
    falloff->dataType = Py_NewRef(Py_None);
    return self;
}

PyObject* newCompoundFalloff(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* self = newFalloff(type, args, kwargs);
    // A native subclass calls this through allocate(), which then overwrites the pointer with the
    // subclass's own table.
    if (self != nullptr) reinterpret_cast<CompoundFalloffObject*>(self)->table = &compoundFalloffTable;
    return self;
}

int initialise(PyObject* self, PyObject*, PyObject*) {
    // refuseSealed returns true while the object is still open. The first __init__ therefore
    // passes and seals; a second one finds sealed at 1 and returns -1 with the TypeError set.
    if (!refuseSealed(self)) return -1;
    seal(self);
    return 0;
}

void releaseFalloff(PyObject* self) { Py_TYPE(self)->tp_free(self); }

void releaseBaseFalloff(PyObject* self) {
    // The reference must go before tp_free, which gives back the memory that holds the field.
    Py_CLEAR(reinterpret_cast<BaseFalloffObject*>(self)->dataType);
    Py_TYPE(self)->tp_free(self);
}

bool startUp(PyObject* module) {
    fillTables();
    falloffType.tp_new = kv::slot<newFalloff>();
    falloffType.tp_init = kv::slot<initialise>();
    falloffType.tp_dealloc = kv::slot<releaseFalloff>();
    baseFalloffType.tp_base = &falloffType;
    baseFalloffType.tp_new = kv::slot<newBaseFalloff>();
    baseFalloffType.tp_dealloc = kv::slot<releaseBaseFalloff>();
    compoundFalloffType.tp_base = &falloffType;
    compoundFalloffType.tp_new = kv::slot<newCompoundFalloff>();
    compoundFalloffType.tp_dealloc = kv::slot<releaseFalloff>();
    // Falloff has no method table, and a bare nullptr gives the compiler no table type to deduce,
    // so one is named explicitly.
    return kv::publishType<BaseFalloffTable>(module, &falloffType, "Falloff", nullptr) &&
           kv::publishType(module, &baseFalloffType, "BaseFalloff", &baseFalloffTable) &&
           kv::publishType(module, &compoundFalloffType, "CompoundFalloff", &compoundFalloffTable);
}

}  // namespace
}  // namespace kalvor::falloff_core

KV_MODULE(falloff_core, kalvor::falloff_core)
