// Native faces of the list views: get() and getSuggestedLength() through the views' own tables.
#include "kalvor/data_structures/list_stubs/rawlist_stub.hpp"
#include "kalvor/data_structures/lists/rawlist.hpp"
#include "kvtest.hpp"

namespace kvtest {
namespace {

using kalvor::list_stub::ListStubObject;
using kalvor::list_stub::ListStubTable;
using kalvor::rawlist_stub::RawListStubObject;
using kalvor::rawlist_stub::RawListStubTable;

// Calls the slots of list views the way native code does and turns the raw pointers they return
// into values Python can compare. The bind fills the shared type pointers that guard each cast. A
// pointer from get() is either classified, as the default element or as an offset into the wrapped
// list, or has its bytes copied out at once, so Python never holds the pointer itself.
PyTypeObject* listStubType = nullptr;
const ListStubTable* listStubTable = nullptr;
PyTypeObject* rawListStubType = nullptr;
const RawListStubTable* rawListStubTable = nullptr;

bool bind() {
    kv::Sibling listStub(kalvor::list_stub::kModule);
    kv::Sibling rawListStub(kalvor::rawlist_stub::kModule);
    return kv::bindType<ListStubObject>(listStub, "ListStub", listStubType, listStubTable) &&
           kv::bindType<RawListStubObject>(rawListStub, "RawListStub", rawListStubType, rawListStubTable);
}

PyObject* getSuggestedLength(PyObject*, PyObject* value) {
    // The check is against the base view type, so any kind of ListStub is accepted here, while the
    // functions below need a RawListStub.
    auto* view = expect<ListStubObject>(value, listStubType);
    if (view == nullptr) return nullptr;
    return PyLong_FromLong(view->table->getSuggestedLength(view));
}

// ("list", offset in elements) inside the wrapped list's current buffer, ("default", value) for the
// default element.
PyObject* get(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return kv::raise(PyExc_TypeError, "usage: get(view, index)");
    auto* view = expect<RawListStubObject>(args[0], rawListStubType);
    long index = PyLong_AsLong(args[1]);
    // -1 is also a valid index to pass, so it counts as a failed conversion only when an error is
    // pending.
    if (view == nullptr || (index == -1 && PyErr_Occurred())) return nullptr;
    void* pointer = view->table()->get(view, index);
    // The default is recognised by address, not by value: a list element equal to the default is
    // still reported as "list". This must precede the offset calculation, which has meaning only
    // for a pointer into the list's buffer.
    if (pointer == view->defaultElement) {
        kv::Ref zero = kv::Ref::steal(PyLong_FromLong(0));
        // Reading item 0 through Python gives the default as an ordinary object, so no element
        // type has to be known here.
        kv::Ref value = kv::Ref::steal(PyObject_GetItem(view->defaultElementList, zero.get()));
        if (!value) return nullptr;
        return Py_BuildValue("(sO)", "default", value.get());
    }
    auto* list = reinterpret_cast<kalvor::rawlist::RawListObject*>(view->realList);
    // The byte distance is divided by the element size: a pointer 24 bytes into a list of 8-byte
    // elements gives offset 3. The buffer's start is fetched anew from the list's own table.
    long offset = (static_cast<char*>(pointer) - static_cast<char*>(list->table->getPointer(list))) /
                  view->elementSize;
    return Py_BuildValue("(sl)", "list", offset);
}

// `size` bytes read through get(index), as a native consumer reads its element.
PyObject* read(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 3) return kv::raise(PyExc_TypeError, "usage: viewRead(view, index, size)");
    auto* view = expect<RawListStubObject>(args[0], rawListStubType);
    if (view == nullptr) return nullptr;
    long index = PyLong_AsLong(args[1]);
    if (index == -1 && PyErr_Occurred()) return nullptr;
    Py_ssize_t size = PyLong_AsSsize_t(args[2]);
    // A failed conversion also returns -1, so this branch separates the two cases: a pending error
    // is passed on, and a real negative number gets a ValueError.
    if (size < 0) return PyErr_Occurred() ? nullptr : kv::raise(PyExc_ValueError, "negative size");
    // The bytes are copied before returning. The caller must choose a size that fits the memory
    // behind the element.
    return PyBytes_FromStringAndSize(static_cast<const char*>(view->table()->get(view, index)), size);
}

const PyMethodDef methods[] = {
    {"getSuggestedLength", kv::method<getSuggestedLength>(), METH_O, nullptr},
    {"viewGet", kv::method<get>(), METH_FASTCALL, nullptr},
    {"viewRead", kv::method<read>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"list_stubs", methods, bind});

}  // namespace
}  // namespace kvtest
