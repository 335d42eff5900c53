// A leaf falloff's own evaluate slot called directly, with a null element pointer: leaves of
// dataType "All" must never read the element.
#include "kalvor/data_structures/falloffs/falloff_core.hpp"
#include "kvtest.hpp"

namespace kvtest {
namespace {

using kalvor::falloff_core::BaseFalloffObject;
using kalvor::falloff_core::BaseFalloffTable;

PyTypeObject* baseFalloffType = nullptr;
const BaseFalloffTable* baseFalloffTable = nullptr;

bool bind() {
    kv::Sibling falloffCore(kalvor::falloff_core::kModule);
    return kv::bindType<BaseFalloffObject>(falloffCore, "BaseFalloff", baseFalloffType, baseFalloffTable);
}

// evaluateWithoutElement(falloff, index)
PyObject* evaluateWithoutElement(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 2) return kv::raise(PyExc_TypeError, "evaluateWithoutElement(falloff, index)");
    auto* leaf = expect<BaseFalloffObject>(args[0], baseFalloffType);
    std::int64_t index;
    if (leaf == nullptr || !kv::toInt64(args[1], index)) return nullptr;
    return PyFloat_FromDouble(leaf->table->evaluate(leaf, nullptr, index));
}

const PyMethodDef methods[] = {
    {"evaluateWithoutElement", kv::method<evaluateWithoutElement>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"leaf falloffs", methods, bind});

}  // namespace
}  // namespace kvtest
