// The scans of the scalar lists at each instruction set this processor runs.
#include "core_lists.hpp"

#include <type_traits>

namespace kvtest::typed_lists {
namespace {

template <kv::VectorIsa I>
PyObject* scanAt(const char* operation, bool byTruth, PyObject* list, PyObject* other) {
    return withList(list, [&](auto* typed, auto&) -> PyObject* {
        using E = std::remove_cvref_t<decltype(*typed->data)>;
        if constexpr (!std::is_arithmetic_v<E>) {
            return kv::raise(PyExc_TypeError, "scans are of scalar lists");
        } else {
            return scanOnce<I>(operation, byTruth, typed, reinterpret_cast<ListObject<E>*>(other)).release();
        }
    });
}

}  // namespace

// scansAtEachLevel(operation, list, other): the results of one scan in every instruction set this
// processor runs, baseline first, for comparing them with each other and with the list's methods.
PyObject* scansAtEachLevel(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (!arguments(nargs, 3, "scansAtEachLevel(operation, list, other)")) return nullptr;
    const char* operation = PyUnicode_AsUTF8(args[0]);
    if (operation == nullptr) return nullptr;
    if (Py_TYPE(args[1]) != Py_TYPE(args[2]))
        return kv::raise(PyExc_TypeError, "both lists must be of one class");
    const bool byTruth = std::get<12>(classes).list.check(args[1]);  // BooleanList
    PyObject* (*const levels[])(const char*, bool, PyObject*, PyObject*) = {
        scanAt<kv::VectorIsa::baseline>, scanAt<kv::VectorIsa::avx2>, scanAt<kv::VectorIsa::avx512>};
    const kv::VectorIsa isas[] = {kv::VectorIsa::baseline, kv::VectorIsa::avx2, kv::VectorIsa::avx512};
    kv::Ref results = kv::Ref::steal(PyList_New(0));
    if (!results) return nullptr;
    for (int level = 0; level < 3 && kv::processorIsa() >= isas[level]; ++level) {
        kv::Ref result = kv::Ref::steal(levels[level](operation, byTruth, args[1], args[2]));
        if (!result || PyList_Append(results.get(), result.get()) < 0) return nullptr;
    }
    return PyList_AsTuple(results.get());
}

}  // namespace kvtest::typed_lists
