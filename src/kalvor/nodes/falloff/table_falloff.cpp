/*
 * Looks up an element's strength by its index in a DoubleList, and offers this as a node. The list
 * is shared while its length is recorded once, so there are two separate limits: evaluate compares
 * the index with the recorded length to choose the fallback, and readStrength checks it against
 * the list as it is now. Since evaluate returns a plain double, a failed lookup is reported as
 * unraisable and yields 0. startUp binds doubleList before publishing, because both initialise and
 * readStrength depend on it.
 */
#include "kalvor/nodes/falloff/table_falloff.hpp"

#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/nodes/falloff/falloff_node.hpp"
#include "kit/kit.hpp"

namespace kalvor::table_falloff {
namespace {

using falloff_core::BaseFalloffObject;

PyTypeObject tableFalloffType =
    kv::makeType(kv::qualified<kModule, "TableFalloff">, sizeof(TableFalloffObject),
                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
falloff_core::LeafClass leaf;
core_lists::ListClass<double> doubleList;

kv::Constant all{kv::intern<"All">};

TableFalloffObject* self(PyObject* object) { return reinterpret_cast<TableFalloffObject*>(object); }

// The list's own item access: one correction of a negative index against its current length.
bool readStrength(PyObject* list, std::int64_t index, double& out) {
    // A Python subclass that overrides __getitem__ gets a different slot function, so comparing
    // the pointers tells whether the buffer may be read directly.
    binaryfunc subscript = Py_TYPE(list)->tp_as_mapping->mp_subscript;
    if (subscript == doubleList.type->tp_as_mapping->mp_subscript) {
        // The class's own access (no override of __getitem__): read the buffer as it is now.
        auto* strengths = reinterpret_cast<core_lists::DoubleList*>(list);
        // In a list of 4, index -1 becomes 3, while -5 becomes -1 and is refused by the next test.
        if (index < 0) index += strengths->length;
        if (index < 0 || index >= strengths->length) {
            PyErr_SetString(PyExc_IndexError, "list index out of range");
            return false;
        }
        out = strengths->data[index];
        return true;
    }
    // An override runs Python code, which may change the list or drop other references to it.
    kv::Ref key = kv::Ref::steal(PyLong_FromLongLong(index));
    if (!key) return false;
    kv::Ref value = kv::Ref::steal(PyObject_GetItem(list, key.get()));
    // The null test must come first, as a failed lookup leaves no object to convert.
    return value && kv::toDouble(value.get(), out);
}

double evaluate(BaseFalloffObject* falloff, void*, std::int64_t index) {
    TableFalloffObject* table = reinterpret_cast<TableFalloffObject*>(falloff);
    // For a list that had 3 items at construction, index 3 gives the fallback even if the list has
    // grown since. If it has shrunk to 2, index 2 passes this test, fails in readStrength and ends
    // as 0, not as the fallback.
    if (index >= table->length) return table->fallback;
    // The extra reference keeps the list alive during the lookup, even if an override drops the
    // other references to it.
    kv::Ref strengths = kv::Ref::borrow(falloff_core::requireChild(table->strengths, "strengths"));
    double strength = 0.0;
    if (!strengths || !readStrength(strengths.get(), index, strength)) {
        kv::reportUnraisable(kv::qualified<kModule, "TableFalloff", "evaluate">);
        return 0.0;
    }
    return strength;
}

PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* object = leaf.allocate(type, args, kwargs);
    if (object == nullptr) return nullptr;
    TableFalloffObject* falloff = self(object);
    falloff->strengths = nullptr;
    // A length of 0 sends indices from 0 upwards to the fallback, so an object that was never
    // initialised does not reach its null list for them.
    falloff->length = 0;
    falloff->fallback = 0.0;
    return object;
}

constexpr kv::Signature<2> signature{"TableFalloff", {"strengths", "fallback"}, 2};

int initialise(PyObject* object, PyObject* args, PyObject* kwargs) {
    if (!falloff_core::refuseSealed(object)) return -1;
    std::array<PyObject*, 2> bound;
    double fallback;
    if (!signature.bind(args, kwargs, bound) || !kv::toDouble(bound[1], fallback)) return -1;
    PyObject* strengths = bound[0];
    // The casts to DoubleList here and in readStrength are valid because of this check; subclasses
    // with their own item access are handled there.
    if (!doubleList.check(strengths)) {
        kv::raiseArgumentType("strengths", doubleList.type, strengths);
        return -1;
    }
    TableFalloffObject* falloff = self(object);
    Py_XSETREF(falloff->strengths, Py_NewRef(strengths));
    // This is a snapshot: later changes to the shared list show up in the strengths read, but do
    // not move the point where the fallback begins.
    falloff->length = reinterpret_cast<core_lists::DoubleList*>(strengths)->length;
    falloff->fallback = fallback;
    // The list can hold numbers outside [0, 1] and can change after construction, so no promise is
    // made even if its present values would fit.
    falloff->base.base.clamped = 0;
    Py_SETREF(falloff->base.dataType, Py_NewRef(all.get()));
    falloff_core::seal(object);
    return 0;
}

using References =
    falloff_node::HeldReferences<TableFalloffObject, &leaf.baseType,
                                 &TableFalloffObject::strengths>;

// The node: a list of strengths and a hidden fallback in [0, 1], the falloff out.
PyObject* pyCreate(PyObject* node, PyObject*) {
    if (!kv::newInput(node, "Float List", "Strengths", "strengths")) return nullptr;
    kv::Ref fallback = kv::newInput(node, "Float", "Fallback", "fallback", {{"hide", true}});
    // The limit belongs to the socket; the constructor stores whatever number it is given as
    // fallback.
    if (!fallback || !kv::setRange(fallback.get(), 0, 1) ||
        !kv::newOutput(node, "Falloff", "Falloff", "falloff"))
        return nullptr;
    return kv::newNone();
}

constexpr kv::Signature<2> executeSignature{"execute", {"strength", "fallback"}, 2};
const PyMethodDef* const nodeMethods =
    falloff_node::nodeMethods<pyCreate, &tableFalloffType, executeSignature>;

bool startUp(PyObject* module) {
    tableFalloffType.tp_doc = kv::classDoc<signature>;
    if (!kv::makeConstants({&all})) return false;
    kv::Sibling falloffCore(falloff_core::kModule);
    if (!leaf.define(falloffCore, tableFalloffType, evaluate, kv::slot<construct>(), kv::slot<initialise>()))
        return false;
    kv::Sibling coreLists(core_lists::kModule);
    // The bound type serves two purposes: initialise checks its argument against it, and
    // readStrength compares its item access with the list's.
    if (!doubleList.bind(coreLists, "DoubleList")) return false;
    References::install(tableFalloffType);
    if (!kv::publishType(module, &tableFalloffType, "TableFalloff", &leaf.table)) return false;
    return kv::publishNodeClass(module, {.name = "TableFalloffNode",
                                         .label = "Table Falloff",
                                         .methods = nodeMethods});
}

}  // namespace
}  // namespace kalvor::table_falloff

KV_MODULE(table_falloff, kalvor::table_falloff)
