// A native RawList whose slots report whatever length a test gives, over a small real buffer: lists
// longer than the list algorithms serve, without allocating them.
#include "kalvor/data_structures/lists/rawlist.hpp"
#include "kvtest.hpp"

#include <cstring>

namespace kvtest {
namespace {

using kalvor::rawlist::RawListObject;
using kalvor::rawlist::RawListTable;

// Builds RawList instances whose reported length has no connection with their storage, which is a
// fixed 64 bytes inside the object. The bind derives the type from the real RawList, so type
// checks for RawList accept these objects, and each instance gets a table whose slots read the
// fields here. A test creates one, passes it to an algorithm and can then read the whole buffer
// back to see whether anything was written.
struct ReportingObject {
    RawListObject base;
    Py_ssize_t length;
    int elementSize;
    unsigned char buffer[64];
};

// The cast works because base is the first member, so both pointers hold the same address. It is
// valid only for objects created by reportingRawList.
ReportingObject* reporting(RawListObject* list) { return reinterpret_cast<ReportingObject*>(list); }

// Length and capacity report the same number, so the list looks exactly full.
constexpr RawListTable reportingTable{
    [](RawListObject* list) -> void* { return reporting(list)->buffer; },
    [](RawListObject* list) { return reporting(list)->elementSize; },
    [](RawListObject* list) { return reporting(list)->length; },
    [](RawListObject* list) { return reporting(list)->length; },
};

PyTypeObject reportingType = kv::makeType("_kvtest.ReportingRawList", sizeof(ReportingObject));

bool bind() {
    kv::Sibling rawlist(kalvor::rawlist::kModule);
    PyTypeObject* rawListType = nullptr;
    const RawListTable* table = nullptr;
    if (!kv::bindType<RawListObject>(rawlist, "RawList", rawListType, table)) return false;
    // The base type is known only once the sibling module is bound, and it must be set before
    // PyType_Ready, which inherits from it.
    reportingType.tp_base = rawListType;
    return PyType_Ready(&reportingType) == 0;
}

// reportingRawList(length, elementSize): the buffer holds the bytes 0 .. 63.
PyObject* reportingRawList(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return kv::raise(PyExc_TypeError, "reportingRawList(length, elementSize)");
    Py_ssize_t length, size;
    if (!kv::toIndex(args[0], length) || !kv::toIndex(args[1], size)) return nullptr;
    // Allocating directly skips the type's constructor, so the table and the other fields must be
    // filled in below before the object is handed out.
    PyObject* object = reportingType.tp_alloc(&reportingType, 0);
    if (object == nullptr) return nullptr;
    auto* list = reinterpret_cast<ReportingObject*>(object);
    list->base.table = &reportingTable;
    // The length is stored as given: 2**40 allocates nothing extra, so code under test has to stop
    // before it touches elements past the 64 bytes.
    list->length = length;
    list->elementSize = static_cast<int>(size);
    for (int i = 0; i < 64; ++i) list->buffer[i] = static_cast<unsigned char>(i);
    return object;
}

PyObject* reportingBuffer(PyObject*, PyObject* list) {
    if (!PyObject_TypeCheck(list, &reportingType)) return kv::raiseCannotConvert(list, &reportingType);
    // Copies all 64 bytes whatever length the list reports.
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(reinterpret_cast<ReportingObject*>(list)->buffer), 64);
}

const PyMethodDef methods[] = {
    {"reportingRawList", kv::method<reportingRawList>(), METH_FASTCALL, nullptr},
    {"reportingBuffer", kv::method<reportingBuffer>(), METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"list_algorithms", methods, bind});

}  // namespace
}  // namespace kvtest
