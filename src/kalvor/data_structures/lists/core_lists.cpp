// kalvor.data_structures.lists.core_lists: eighteen typed list classes from one template.
#include "kalvor/data_structures/lists/core_lists/assembly.hpp"

namespace kalvor::core_lists {
namespace {

bool startUp(PyObject* module) {
    if (!createConstants()) return false;
    kv::Sibling rawlist(rawlist::kModule);
    const RawListTable* rawTable = nullptr;
    if (!kv::bindType<RawListObject>(rawlist, "RawList", rawListType, rawTable)) return false;
    if (!view::ready()) return false;
    return forEachClass([&](auto c) { return Assembly<decltype(c)>::publish(module); }) &&
           forEachClass([&](auto c) { return Assembly<decltype(c)>::publishIterator(module); }) &&
           bindConversion() && bindListUtils() &&
           forEachClass([](auto c) { return Assembly<decltype(c)>::install(); });
}

}  // namespace
}  // namespace kalvor::core_lists

KV_MODULE(core_lists, kalvor::core_lists)
