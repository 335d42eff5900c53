// Native loops for the benchmarks: three list views read per element, beside the same loop over the
// raw buffers, so the ratio shows what a view costs beyond its bounds test.
#include "kalvor/data_structures/list_stubs/rawlist_stub.hpp"
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kit/kit.hpp"

#include <chrono>

namespace kvbench {

inline constexpr char kModule[] = "_kvbench";

namespace {

using kalvor::rawlist_stub::RawListStubObject;
using kalvor::rawlist_stub::RawListStubTable;
using kalvor::core_lists::FloatList;

PyTypeObject* rawListStubType = nullptr;
const RawListStubTable* rawListStubTable = nullptr;
kalvor::core_lists::ListClass<float> floatList;

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// sumThroughViews(a, b, c, n, repeats) -> (seconds, checksum); the views wrap FloatLists.
PyObject* sumThroughViews(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 5) return kv::raise(PyExc_TypeError, "usage: sumThroughViews(a, b, c, n, repeats)");
    RawListStubObject* views[3];
    for (int i = 0; i < 3; ++i) {
        if (!PyObject_TypeCheck(args[i], rawListStubType)) return kv::raiseCannotConvert(args[i], rawListStubType);
        views[i] = reinterpret_cast<RawListStubObject*>(args[i]);
    }
    long n = PyLong_AsLong(args[3]), repeats = PyLong_AsLong(args[4]);
    if (PyErr_Occurred()) return nullptr;
    auto get = rawListStubTable->get;
    float total = 0;
    auto start = std::chrono::steady_clock::now();
    for (long r = 0; r < repeats; ++r)
        for (long i = 0; i < n; ++i)
            total += *static_cast<float*>(get(views[0], i)) + *static_cast<float*>(get(views[1], i)) +
                     *static_cast<float*>(get(views[2], i));
    return Py_BuildValue("(dd)", seconds(start), static_cast<double>(total));
}

// sumThroughBuffers(a, b, c, repeats, checked) -> (seconds, checksum) over three FloatLists.
PyObject* sumThroughBuffers(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 5) return kv::raise(PyExc_TypeError, "usage: sumThroughBuffers(a, b, c, repeats, checked)");
    FloatList* lists[3];
    for (int i = 0; i < 3; ++i) {
        if (!floatList.check(args[i])) return kv::raiseCannotConvert(args[i], floatList.type);
        lists[i] = reinterpret_cast<FloatList*>(args[i]);
    }
    long repeats = PyLong_AsLong(args[3]);
    int checked = PyObject_IsTrue(args[4]);
    if (PyErr_Occurred()) return nullptr;
    long n = lists[0]->length;
    if (lists[1]->length < n || lists[2]->length < n) return kv::raise(PyExc_ValueError, "lengths differ");
    const float *a = lists[0]->data, *b = lists[1]->data, *c = lists[2]->data;
    static const float fallback = 0;
    // The bounds test a view makes, done inline: what get() costs beyond it is the call.
    auto at = [&](const float* data, long i) -> const float& { return i < n ? data[i] : fallback; };
    float total = 0;
    auto start = std::chrono::steady_clock::now();
    for (long r = 0; r < repeats; ++r)
        for (long i = 0; i < n; ++i)
            total += checked ? at(a, i) + at(b, i) + at(c, i) : a[i] + b[i] + c[i];
    return Py_BuildValue("(dd)", seconds(start), static_cast<double>(total));
}

PyMethodDef methods[] = {
    {"sumThroughViews", kv::method<sumThroughViews>(), METH_FASTCALL, nullptr},
    {"sumThroughBuffers", kv::method<sumThroughBuffers>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (PyModule_AddFunctions(module, methods) < 0) return false;
    kv::Sibling stubs(kalvor::rawlist_stub::kModule);
    kv::Sibling lists(kalvor::core_lists::kModule);
    return kv::bindType<RawListStubObject>(stubs, "RawListStub", rawListStubType, rawListStubTable) &&
           floatList.bind(lists, "FloatList");
}

}  // namespace
}  // namespace kvbench

KV_MODULE(_kvbench, kvbench)
