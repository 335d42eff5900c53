#include "kalvor/data_structures/list_stubs/list_stub.hpp"

#include "kit/kit.hpp"

namespace kalvor {
namespace {

PyTypeObject ListStubType =
    kv::makeType("kalvor.data_structures.list_stubs.list_stub.ListStub", sizeof(ListStubObject));

long suggestedLength(ListStubObject*) { return 0; }

constexpr ListStubTable listStubTable{suggestedLength};

PyObject* construct(PyTypeObject* type, PyObject*, PyObject*) {
    PyObject* self = type->tp_alloc(type, 0);
    if (self != nullptr) reinterpret_cast<ListStubObject*>(self)->table = &listStubTable;
    return self;
}

PyObject* getMaxLength(PyObject*, PyObject* const* views, Py_ssize_t count, PyObject* kwnames) {
    if (!kv::noKeywords("getMaxLength", kwnames)) return nullptr;
    long longest = 0;
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (!PyObject_TypeCheck(views[i], &ListStubType))
            return kv::raiseCannotConvert(views[i], &ListStubType);
        auto* view = reinterpret_cast<ListStubObject*>(views[i]);
        long length = view->table->getSuggestedLength(view);
        if (length > longest) longest = length;
    }
    return PyLong_FromLong(longest);
}

PyMethodDef methods[] = {
    {"getMaxLength", kv::method(getMaxLength), METH_FASTCALL | METH_KEYWORDS | METH_CLASS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT, kListStubModule, nullptr, -1, nullptr};

}  // namespace
}  // namespace kalvor

PyMODINIT_FUNC PyInit_list_stub() {
    using namespace kalvor;
    return kv::startModule(&moduleDef, [](PyObject* module) {
        ListStubType.tp_new = construct;
        ListStubType.tp_methods = methods;
        return kv::publishType(module, &ListStubType, "ListStub", &listStubTable);
    });
}
