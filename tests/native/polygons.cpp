// Native faces of the polygon index list and the mesh bundle: the slots that have no Python method,
// and native calls of the overridable slots (override look-up on), as sibling modules make them.
#include "kalvor/data_structures/meshes/mesh_bundle.hpp"
#include "kvtest.hpp"

namespace kvtest {
namespace {

using kalvor::mesh_bundle::MeshBundleClass;
using kalvor::mesh_bundle::MeshBundleObject;
using kalvor::polygon_index_list::PolygonIndexListClass;
using kalvor::polygon_index_list::PolygonIndexListObject;
using kalvor::polygon_index_list::PolygonIndexListTable;
using kalvor::polygon_index_list::ULongList;

// Filled once by bind and then shared by all wrappers: type is what arguments are checked against,
// table is where the slots are called.
PolygonIndexListClass polygons;
MeshBundleClass bundles;

bool bind() {
    kv::Sibling polygonIndexList(kalvor::polygon_index_list::kModule);
    kv::Sibling meshBundle(kalvor::mesh_bundle::kModule);
    return polygons.bind(polygonIndexList) && bundles.bind(meshBundle);
}

// Checks the count before it reads args[0], so least has to be at least 1. After a non-null result
// the caller may read args up to index least - 1.
PolygonIndexListObject* listOfCall(PyObject* const* args, Py_ssize_t nargs, Py_ssize_t least,
                                   Py_ssize_t most, const char* usage) {
    if (nargs < least || nargs > most) {
        PyErr_Format(PyExc_TypeError, "usage: %s", usage);
        return nullptr;
    }
    return expect<PolygonIndexListObject>(args[0], polygons.type);
}

// (list, index) slots.
template <PyObject* (*PolygonIndexListTable::*Slot)(PolygonIndexListObject*, Py_ssize_t)>
PyObject* atIndex(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    PolygonIndexListObject* list = listOfCall(args, nargs, 2, 2, "slot(list, index)");
    Py_ssize_t index;
    // The null test has to stand first: after a wrong count args[1] may not exist, and the || then
    // skips reading it. It also keeps the first exception from being replaced.
    if (list == nullptr || !kv::toIndex(args[1], index)) return nullptr;
    // Slot is fixed when the template is instantiated, which gives each method entry a C function
    // of its own, while the function pointer is read from the table at each call. The index goes
    // on as given, negative or too large, so the slot's own handling is what the tests see.
    return (polygons.table->*Slot)(list, index);
}

// (list, index, value) slots.
template <PyObject* (*PolygonIndexListTable::*Slot)(PolygonIndexListObject*, Py_ssize_t, PyObject*)>
PyObject* atIndexWith(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    PolygonIndexListObject* list = listOfCall(args, nargs, 3, 3, "slot(list, index, value)");
    Py_ssize_t index;
    if (list == nullptr || !kv::toIndex(args[1], index)) return nullptr;
    // The value is passed on without a type check, and what the slot returns, null included, goes
    // straight back to Python.
    return (polygons.table->*Slot)(list, index, args[2]);
}

// (list, value) overridable slots, called with skipOverride false.
template <PyObject* (*PolygonIndexListTable::*Slot)(PolygonIndexListObject*, PyObject*, bool)>
PyObject* overridable(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    PolygonIndexListObject* list = listOfCall(args, nargs, 2, 2, "slot(list, value)");
    if (list == nullptr) return nullptr;
    // True here would ask for the list's own implementation, and the tests would no longer cover
    // the path that looks for an override.
    return (polygons.table->*Slot)(list, args[1], false);
}

// The slot returns a C integer and not an object, so this wrapper converts it and cannot use the
// templates above.
PyObject* getLength(PyObject*, PyObject* value) {
    auto* list = expect<PolygonIndexListObject>(value, polygons.type);
    if (list == nullptr) return nullptr;
    return PyLong_FromSsize_t(polygons.table->getLength(list));
}

PyObject* copy(PyObject*, PyObject* value) {
    auto* list = expect<PolygonIndexListObject>(value, polygons.type);
    if (list == nullptr) return nullptr;
    // There is no value argument, so the overridable template does not fit, but the false has the
    // same meaning as there.
    return polygons.table->copy(list, false);
}

PyObject* isValueValid(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    PolygonIndexListObject* list = listOfCall(args, nargs, 2, 2, "isValueValid(list, value)");
    if (list == nullptr) return nullptr;
    // The slot answers with a Python object and not a C bool, so nothing is converted here.
    return polygons.table->isValueValid(list, args[1]);
}

PyObject* getValuesInSlice(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    PolygonIndexListObject* list = listOfCall(args, nargs, 2, 2, "getValuesInSlice(list, slice)");
    if (list == nullptr) return nullptr;
    return polygons.table->getValuesInSlice(list, args[1]);
}

// The other list is handed over unchecked: the slot checks it.
PyObject* extendSameType(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    PolygonIndexListObject* list = listOfCall(args, nargs, 2, 2, "extend_SameType(list, other)");
    if (list == nullptr) return nullptr;
    return polygons.table->extend_SameType(list, reinterpret_cast<PolygonIndexListObject*>(args[1]));
}

// copyWithNewOrder(list, order[, checkIndices]) with the override look-up on; the order unchecked.
PyObject* copyWithNewOrder(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    PolygonIndexListObject* list =
        listOfCall(args, nargs, 2, 3, "copyWithNewOrder(list, order[, checkIndices])");
    if (list == nullptr) return nullptr;
    // A call with two arguments passes null for checkIndices and fills in no default, so the slot
    // can tell a missing argument from a given one.
    return polygons.table->copyWithNewOrder(list, reinterpret_cast<ULongList*>(args[1]), false,
                                            nargs == 3 ? args[2] : nullptr);
}

// A list made as native callers make one, before they fill it.
PyObject* create(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Py_ssize_t indicesAmount, polygonAmount;
    if (nargs != 2) return kv::raise(PyExc_TypeError, "usage: createPolygonIndexList(indices, polygons)");
    // Both sizes are converted before anything is created, so a bad second argument leaves no list
    // behind. The order is indices and then polygons: (12, 3) asks for 12 indices and 3 polygons.
    if (!kv::toIndex(args[0], indicesAmount) || !kv::toIndex(args[1], polygonAmount)) return nullptr;
    // The cast keeps a null result null, so a failed creation reaches Python as its exception.
    return reinterpret_cast<PyObject*>(polygons.create(indicesAmount, polygonAmount));
}

// The three lists as native node code reads them from the fields.
PyObject* bundleFields(PyObject*, PyObject* value) {
    auto* bundle = expect<MeshBundleObject>(value, bundles.type);
    if (bundle == nullptr) return nullptr;
    // The O format adds a reference to each list, so the bundle keeps its own and the tuple holds
    // the very objects in the fields, not copies. The order is vertices, edges, polygons.
    return Py_BuildValue("(OOO)", bundle->vertices, bundle->edges, bundle->polygons);
}

// Binding MeshBundle against a layout of another size must fail the way a stale sibling would.
PyObject* bindBundleWrongSize(PyObject*, PyObject*) {
    // Holds one pointer after the object header where the bundle has at least three. With a
    // 16-byte header and 8-byte pointers that is 24 bytes against 40 or more, so the sizes cannot
    // agree by chance.
    struct Smaller {
        PyObject_HEAD
        PyObject* vertices;
    };
    kv::Sibling meshBundle(kalvor::mesh_bundle::kModule);
    // A local variable takes the type, so this attempt leaves the shared bundles binding as it is
    // for the other tests.
    PyTypeObject* type = nullptr;
    if (!kv::bindClass<Smaller>(meshBundle, kalvor::mesh_bundle::kClassName, type)) return nullptr;
    return kv::newNone();
}

using T = PolygonIndexListTable;

// The calling flag has to fit each wrapper's signature: METH_O for those that take one value,
// METH_FASTCALL for those that take an array and a count. The last entry ends the loop in startUp,
// which looks for a null name.
const PyMethodDef methods[] = {
    {"polygonsGetLength", kv::method<getLength>(), METH_O, nullptr},
    {"polygonsGetElementAtIndex", kv::method<atIndex<&T::getElementAtIndex>>(), METH_FASTCALL, nullptr},
    {"polygonsRemoveElementAtIndex", kv::method<atIndex<&T::removeElementAtIndex>>(), METH_FASTCALL, nullptr},
    {"polygonsTryCorrectIndex", kv::method<atIndex<&T::tryCorrectIndex>>(), METH_FASTCALL, nullptr},
    {"polygonsSetElementAtIndex", kv::method<atIndexWith<&T::setElementAtIndex>>(), METH_FASTCALL, nullptr},
    {"polygonsSetSameLength", kv::method<atIndexWith<&T::setElementAtIndex_SameLength>>(), METH_FASTCALL,
     nullptr},
    {"polygonsSetDifferentLength", kv::method<atIndexWith<&T::setElementAtIndex_DifferentLength>>(),
     METH_FASTCALL, nullptr},
    {"polygonsAppend", kv::method<overridable<&T::append>>(), METH_FASTCALL, nullptr},
    {"polygonsExtend", kv::method<overridable<&T::extend>>(), METH_FASTCALL, nullptr},
    {"polygonsIndex", kv::method<overridable<&T::index>>(), METH_FASTCALL, nullptr},
    {"polygonsCount", kv::method<overridable<&T::count>>(), METH_FASTCALL, nullptr},
    {"polygonsRemove", kv::method<overridable<&T::remove>>(), METH_FASTCALL, nullptr},
    {"polygonsCopy", kv::method<copy>(), METH_O, nullptr},
    {"polygonsIsValueValid", kv::method<isValueValid>(), METH_FASTCALL, nullptr},
    {"polygonsGetValuesInSlice", kv::method<getValuesInSlice>(), METH_FASTCALL, nullptr},
    {"polygonsExtendSameType", kv::method<extendSameType>(), METH_FASTCALL, nullptr},
    {"polygonsCopyWithNewOrder", kv::method<copyWithNewOrder>(), METH_FASTCALL, nullptr},
    {"createPolygonIndexList", kv::method<create>(), METH_FASTCALL, nullptr},
    {"meshBundleFields", kv::method<bundleFields>(), METH_O, nullptr},
    {"bindMeshBundleWrongSize", kv::method<bindBundleWrongSize>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"polygons", methods, bind});

}  // namespace
}  // namespace kvtest
