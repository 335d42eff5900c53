#include "kalvor/data_structures/list_stubs/rawlist_stub.hpp"

#include "kalvor/data_structures/lists/rawlist.hpp"
#include "kit/kit.hpp"

#include <cstring>

namespace kalvor::rawlist_stub {
namespace {

using rawlist::RawListObject;
using rawlist::RawListTable;

PyTypeObject rawListStubType = kv::makeType(kv::qualified<kModule, "RawListStub">, sizeof(RawListStubObject),
                                            Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);
PyTypeObject* listStubType = nullptr;
PyTypeObject* rawListType = nullptr;

kv::Constant fromValuesName{kv::intern<"fromValues">};
kv::Constant noArguments{kv::emptyTuple};

RawListStubObject* self(PyObject* object) { return reinterpret_cast<RawListStubObject*>(object); }
RawListObject* asRawList(PyObject* object) { return reinterpret_cast<RawListObject*>(object); }

// The wrapped list, or null for a single value.
RawListObject* wrapped(const RawListStubObject* view) {
    return view->realList == Py_None ? nullptr : asRawList(view->realList);
}

long getSuggestedLength(ListStubObject* view) {
    return reinterpret_cast<RawListStubObject*>(view)->realListLength;
}

// The wrapped list's buffer and length are read at each call: the loop calling get() may have run
// Python code that grew or cleared the list since the view was made.
void* get(RawListStubObject* view, long index) {
    RawListObject* list = wrapped(view);
    if (list == nullptr || index < 0 || index >= list->table->getLength(list)) return view->defaultElement;
    return static_cast<char*>(list->table->getPointer(list)) + index * view->elementSize;
}

constexpr RawListStubTable makeTable() {
    RawListStubTable t{};
    t.getSuggestedLength = getSuggestedLength;
    t.get = get;
    return t;
}

constexpr RawListStubTable rawListStubTable = makeTable();

constexpr kv::Signature<3> signature{"RawListStub", {"dataType", "listOrElement", "defaultElement"}, 3};

PyObject* cannotConvert(PyObject* value, PyObject* dataType) {
    return kv::raiseCannotConvert(value, PyType_Check(dataType) ? reinterpret_cast<PyTypeObject*>(dataType)
                                                                : rawListType);
}

// isinstance() believes a __class__ the object claims; get() hands out addresses by the element size
// of the list, so only an object whose real class is dataType counts.
bool isReally(PyObject* value, PyObject* dataType) {
    return PyType_Check(dataType) && PyObject_TypeCheck(value, reinterpret_cast<PyTypeObject*>(dataType));
}

// The class whose elements a view of dataType hands out: dataType itself, or for a Python subclass the
// native list class it derives from, whose fromValues gives lists of that class.
PyTypeObject* elementClassOf(PyObject* dataType) {
    auto* type = reinterpret_cast<PyTypeObject*>(dataType);
    while (type->tp_flags & Py_TPFLAGS_HEAPTYPE) type = type->tp_base;
    return type;
}

// Copies the default's one element into the view, so that nothing done afterwards to the list it came
// from can move what get() hands out.
bool takeDefault(RawListStubObject* view, PyObject* dataType, kv::Ref defaults) {
    if (!defaults) return false;
    RawListObject* list = asRawList(defaults.get());
    bool ofTheClass = PyType_Check(dataType) && PyObject_TypeCheck(defaults.get(), elementClassOf(dataType));
    int size = ofTheClass ? list->table->getElementSize(list) : 0;
    bool fits = size > 0 && static_cast<std::size_t>(size) <= sizeof view->defaultStorage;
    if (!fits || list->table->getLength(list) < 1) {
        cannotConvert(defaults.get(), dataType);
        return false;
    }
    std::memcpy(view->defaultStorage, list->table->getPointer(list), static_cast<std::size_t>(size));
    Py_SETREF(view->defaultElementList, defaults.release());
    return true;
}

PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, 3> arguments;
    if (!signature.bind(args, kwargs, arguments)) return nullptr;
    auto [dataType, listOrElement, defaultElement] = arguments;

    kv::Ref object = kv::Ref::steal(listStubType->tp_new(type, noArguments.get(), nullptr));
    if (!object) return nullptr;
    RawListStubObject* view = self(object.get());
    view->base.table = &rawListStubTable;
    view->realList = Py_NewRef(Py_None);
    view->defaultElementList = Py_NewRef(Py_None);
    view->defaultElement = view->defaultStorage;

    int isSubclass = PyObject_IsSubclass(dataType, kv::asObject(rawListType));
    if (isSubclass < 0) return nullptr;
    if (!isSubclass) return kv::raise(PyExc_TypeError, "first argument has to be a subclass of RawList");

    int isInstance = PyObject_IsInstance(listOrElement, dataType);
    if (isInstance < 0) return nullptr;
    bool wrapping = isInstance && isReally(listOrElement, dataType);
    kv::Ref values = kv::Ref::steal(PyList_New(1));
    if (!values) return nullptr;
    PyList_SET_ITEM(values.get(), 0, Py_NewRef(wrapping ? defaultElement : listOrElement));
    kv::Ref fromValues = kv::Ref::steal(PyObject_GetAttr(dataType, fromValuesName.get()));
    if (!fromValues) return nullptr;
    if (!takeDefault(view, dataType, kv::Ref::steal(PyObject_CallOneArg(fromValues.get(), values.get()))))
        return nullptr;

    if (wrapping) {
        // Taken after the default's conversion, which may have run Python code that changed the list.
        RawListObject* list = asRawList(listOrElement);
        view->arrayStart = static_cast<char*>(list->table->getPointer(list));
        view->elementSize = list->table->getElementSize(list);
        view->realListLength = list->table->getLength(list);
        // Consumers read elements of the default's size at every pointer get() hands out.
        RawListObject* defaults = asRawList(view->defaultElementList);
        if (view->elementSize != defaults->table->getElementSize(defaults))
            return cannotConvert(listOrElement, dataType);
        Py_SETREF(view->realList, Py_NewRef(listOrElement));
    }
    return object.release();
}

// Inside the wrapped list its own indexing; anywhere else, negative indices included, the default.
// The range is the list's current one, as for get().
PyObject* item(RawListStubObject* view, long index) {
    RawListObject* list = wrapped(view);
    bool inside = list != nullptr && index >= 0 && index < list->table->getLength(list);
    kv::Ref key = kv::Ref::steal(PyLong_FromLong(inside ? index : 0));
    if (!key) return nullptr;
    return PyObject_GetItem(inside ? view->realList : view->defaultElementList, key.get());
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

// Breaking a cycle leaves a view of its default element alone: get() needs neither list for that.
int clear(PyObject* object) {
    RawListStubObject* view = self(object);
    view->realListLength = 0;
    view->elementSize = 0;
    view->arrayStart = nullptr;
    Py_SETREF(view->realList, Py_NewRef(Py_None));
    Py_SETREF(view->defaultElementList, Py_NewRef(Py_None));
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
    if (!kv::makeConstants({&fromValuesName, &noArguments})) return false;
    kv::Sibling listStub(list_stub::kModule);
    const ListStubTable* baseTable = nullptr;
    if (!kv::bindType<ListStubObject>(listStub, "ListStub", listStubType, baseTable)) return false;
    mapping.mp_subscript = kv::slot<subscript>();
    sequence.sq_item = kv::slot<sequenceItem>();
    rawListStubType.tp_as_mapping = &mapping;
    rawListStubType.tp_as_sequence = &sequence;
    rawListStubType.tp_new = kv::slot<construct>();
    rawListStubType.tp_doc = kv::classDoc<signature>;
    rawListStubType.tp_dealloc = kv::slot<release>();
    rawListStubType.tp_traverse = kv::slot<traverse>();
    rawListStubType.tp_clear = kv::slot<clear>();
    rawListStubType.tp_iter = kv::slot<refuseIteration>();
    rawListStubType.tp_base = listStubType;
    if (!kv::publishType(module, &rawListStubType, "RawListStub", &rawListStubTable)) return false;
    kv::Sibling rawlist(rawlist::kModule);
    const RawListTable* rawTable = nullptr;
    return kv::bindType<RawListObject>(rawlist, "RawList", rawListType, rawTable);
}

}  // namespace
}  // namespace kalvor::rawlist_stub

KV_MODULE(rawlist_stub, kalvor::rawlist_stub)
