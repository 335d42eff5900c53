#include "kalvor/data_structures/list_stubs/rawlist_stub.hpp"

#include "kalvor/data_structures/lists/rawlist.hpp"
#include "kit/kit.hpp"

namespace kalvor::rawlist_stub {
namespace {

using rawlist::RawListObject;
using rawlist::RawListTable;

PyTypeObject rawListStubType = kv::makeType(kv::qualified<kModule, "RawListStub">, sizeof(RawListStubObject),
                                            Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
PyTypeObject* listStubType = nullptr;
PyTypeObject* rawListType = nullptr;

RawListStubObject* self(PyObject* object) { return reinterpret_cast<RawListStubObject*>(object); }

long suggestedLength(ListStubObject* view) { return reinterpret_cast<RawListStubObject*>(view)->realListLength; }

// A bounds test and one multiply-add: the element type is never consulted.
void* get(RawListStubObject* view, long index) {
    if (index < 0 || index >= view->realListLength) return view->defaultElement;
    return view->arrayStart + index * view->elementSize;
}

constexpr RawListStubTable rawListStubTable{{suggestedLength}, get};

constexpr kv::Signature<3> signature{"RawListStub", {"dataType", "listOrElement", "defaultElement"}, 3};

PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, 3> bound;
    if (!signature.bind(args, kwargs, bound)) return nullptr;
    auto [dataType, listOrElement, defaultElement] = bound;

    kv::Ref empty = kv::Ref::steal(PyTuple_New(0));
    if (!empty) return nullptr;
    kv::Ref object = kv::Ref::steal(listStubType->tp_new(type, empty.get(), nullptr));
    if (!object) return nullptr;
    RawListStubObject* view = self(object.get());
    view->base.table = &rawListStubTable;
    view->realList = Py_NewRef(Py_None);
    view->defaultElementList = Py_NewRef(Py_None);

    int isSubclass = PyObject_IsSubclass(dataType, kv::asObject(rawListType));
    if (isSubclass < 0) return nullptr;
    if (!isSubclass) return kv::raise(PyExc_TypeError, "first argument has to be a subclass of RawList");

    int isInstance = PyObject_IsInstance(listOrElement, dataType);
    if (isInstance < 0) return nullptr;
    PyObject* defaultValue = defaultElement;
    // isinstance() believes a __class__ the object claims; get() hands out addresses by the element
    // size of the list, so only a list that really is of dataType is wrapped.
    if (isInstance && PyType_Check(dataType) &&
        PyObject_TypeCheck(listOrElement, reinterpret_cast<PyTypeObject*>(dataType))) {
        Py_SETREF(view->realList, Py_NewRef(listOrElement));
        auto* list = reinterpret_cast<RawListObject*>(listOrElement);
        view->arrayStart = static_cast<char*>(list->table->getPointer(list));
        view->elementSize = list->table->getElementSize(list);
        view->realListLength = list->table->getLength(list);
    } else {
        defaultValue = listOrElement;
    }

    kv::Ref values = kv::Ref::steal(PyList_New(1));
    if (!values) return nullptr;
    PyList_SET_ITEM(values.get(), 0, Py_NewRef(defaultValue));
    kv::Ref fromValues = kv::Ref::steal(PyObject_GetAttrString(dataType, "fromValues"));
    if (!fromValues) return nullptr;
    kv::Ref defaults = kv::Ref::steal(PyObject_CallOneArg(fromValues.get(), values.get()));
    if (!defaults) return nullptr;
    // get() points into this list, so it must really hold an element.
    auto* defaultsList = reinterpret_cast<RawListObject*>(defaults.get());
    if (!PyObject_TypeCheck(defaults.get(), rawListType) || defaultsList->table->getLength(defaultsList) < 1)
        return kv::raiseCannotConvert(defaults.get(), rawListType);
    view->defaultElement = defaultsList->table->getPointer(defaultsList);
    Py_SETREF(view->defaultElementList, defaults.release());
    // The default's conversion may have run Python code that moved or resized the wrapped buffer.
    if (view->arrayStart != nullptr) {
        auto* list = reinterpret_cast<RawListObject*>(view->realList);
        view->arrayStart = static_cast<char*>(list->table->getPointer(list));
        view->realListLength = list->table->getLength(list);
    }
    return object.release();
}

// Inside the wrapped list its own indexing; anywhere else, negative indices included, the default.
PyObject* item(RawListStubObject* view, long index) {
    kv::Ref key = kv::Ref::steal(PyLong_FromLong(index >= 0 && index < view->realListLength ? index : 0));
    if (!key) return nullptr;
    PyObject* source = index >= 0 && index < view->realListLength ? view->realList : view->defaultElementList;
    return PyObject_GetItem(source, key.get());
}

PyObject* subscript(PyObject* object, PyObject* key) {
    std::int64_t index;
    if (!kv::toInt64(key, index)) return nullptr;
    return item(self(object), index);
}

PyObject* sequenceItem(PyObject* object, Py_ssize_t index) { return item(self(object), index); }

// A view has no length, so the interpreter's sequence iteration would never end.
PyObject* refuseIteration(PyObject* object) {
    return kv::raise(PyExc_TypeError, "'%.200s' object is not iterable", Py_TYPE(object)->tp_name);
}

int traverse(PyObject* object, visitproc visit, void* arg) {
    Py_VISIT(self(object)->realList);
    Py_VISIT(self(object)->defaultElementList);
    return 0;
}

// Breaking a cycle drops the wrapped list; the default element stays, since get() points into it.
int clear(PyObject* object) {
    RawListStubObject* view = self(object);
    view->realListLength = 0;
    view->arrayStart = nullptr;
    Py_SETREF(view->realList, Py_NewRef(Py_None));
    return 0;
}

void release(PyObject* object) {
    PyObject_GC_UnTrack(object);
    Py_CLEAR(self(object)->realList);
    Py_CLEAR(self(object)->defaultElementList);
    listStubType->tp_dealloc(object);
}

PyMappingMethods mapping{};
PySequenceMethods sequence{};

bool startUp(PyObject* module) {
    kv::Sibling listStub(list_stub::kModule);
    const ListStubTable* baseTable = nullptr;
    if (!kv::bindType<ListStubObject>(listStub, "ListStub", listStubType, baseTable)) return false;
    mapping.mp_subscript = subscript;
    sequence.sq_item = sequenceItem;
    rawListStubType.tp_as_mapping = &mapping;
    rawListStubType.tp_as_sequence = &sequence;
    rawListStubType.tp_new = construct;
    rawListStubType.tp_dealloc = release;
    rawListStubType.tp_traverse = traverse;
    rawListStubType.tp_clear = clear;
    rawListStubType.tp_iter = refuseIteration;
    rawListStubType.tp_base = listStubType;
    if (!kv::publishType(module, &rawListStubType, "RawListStub", &rawListStubTable)) return false;
    kv::Sibling rawlist(rawlist::kModule);
    const RawListTable* rawTable = nullptr;
    return kv::bindType<RawListObject>(rawlist, "RawList", rawListType, rawTable);
}

}  // namespace
}  // namespace kalvor::rawlist_stub

KV_MODULE(rawlist_stub, kalvor::rawlist_stub)
