/*
 * Supplies the base class of the list views and a class method that finds the longest suggested
 * length among the views it is given. The constructor installs a table whose length function
 * returns 0; a native subclass puts its own table in the same field, so getMaxLength reaches that
 * subclass's version.
 */
#include "kalvor/data_structures/list_stubs/list_stub.hpp"

#include "kit/kit.hpp"

namespace kalvor::list_stub {
namespace {

PyTypeObject listStubType = kv::makeType(kv::qualified<kModule, "ListStub">, sizeof(ListStubObject));

long getSuggestedLength(ListStubObject*) { return 0; }

constexpr ListStubTable makeTable() {
    ListStubTable t{};
    t.getSuggestedLength = getSuggestedLength;
    return t;
}

constexpr ListStubTable listStubTable = makeTable();

PyObject* construct(PyTypeObject* type, PyObject*, PyObject*) {
    PyObject* self = type->tp_alloc(type, 0);
    if (self != nullptr) reinterpret_cast<ListStubObject*>(self)->table = &listStubTable;
    return self;
}

PyObject* pyGetMaxLength(PyObject*, PyObject* const* views, Py_ssize_t count, PyObject* kwnames) {
    if (!kv::noKeywords("getMaxLength", kwnames)) return nullptr;
    // Starting at 0 makes 0 the answer for no views at all; lengths 0, 5 and 3 give 5.
    long longest = 0;
    for (Py_ssize_t i = 0; i < count; ++i) {
        // This check must precede the cast, since the table pointer is read straight from the
        // object's layout.
        if (!PyObject_TypeCheck(views[i], &listStubType))
            return kv::raiseCannotConvert(views[i], &listStubType);
        auto* view = reinterpret_cast<ListStubObject*>(views[i]);
        long length = view->table->getSuggestedLength(view);
        if (length > longest) longest = length;
    }
    return PyLong_FromLong(longest);
}

PyMethodDef methods[] = {
    {"getMaxLength", kv::method<pyGetMaxLength>(), METH_FASTCALL | METH_KEYWORDS | METH_CLASS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    listStubType.tp_new = kv::slot<construct>();
    listStubType.tp_methods = methods;
    return kv::publishType(module, &listStubType, "ListStub", &listStubTable);
}

}  // namespace
}  // namespace kalvor::list_stub

KV_MODULE(list_stub, kalvor::list_stub)
