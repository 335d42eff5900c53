// kalvor.data_structures.lists.core_lists: eighteen typed list classes from one template.
#include "kalvor/data_structures/lists/core_lists/assembly.hpp"

namespace kalvor::lists {
namespace {

PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT, kCoreListsModule, nullptr, -1, nullptr};

bool startUp(PyObject* module) {
    if (!createConstants()) return false;
    kv::Sibling rawlist(kRawListModule);
    const RawListTable* rawTable = nullptr;
    if (!kv::bindType<RawListObject>(rawlist, "RawList", rawListType, rawTable)) return false;
    if (!view::ready()) return false;
    return forEachClass([&](auto c) { return Assembly<decltype(c)>::publish(module); }) &&
           forEachClass([&](auto c) { return Assembly<decltype(c)>::publishIterator(module); }) &&
           bindConversion() && bindListUtils() &&
           forEachClass([](auto c) { return Assembly<decltype(c)>::install(); });
}

}  // namespace
}  // namespace kalvor::lists

PyMODINIT_FUNC PyInit_core_lists() {
    return kv::startModule(&kalvor::lists::moduleDef, kalvor::lists::startUp);
}
