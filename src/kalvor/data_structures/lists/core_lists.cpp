// kalvor.data_structures.lists.core_lists: eighteen typed list classes from one template. Each class
// is assembled in assembly.hpp and compiled in the file of its group (core_lists/*.cpp).
#include "kalvor/data_structures/lists/core_lists/assembly.hpp"
#include "kalvor/data_structures/lists/core_lists/class_steps.hpp"

namespace kalvor::core_lists {
namespace {

// Builds the shared names first, then the field keys, then the constants of each list class. The
// && chain stops at the first group that returns false, so later groups are not attempted.
bool makeConstants() {
    return kv::makeConstants({&emptyTuple, &amountKeyword, &capacityKeyword,
                              &names::copy, &names::clear, &names::fill, &names::append,
                              &names::extend, &names::remove, &names::index, &names::count,
                              &names::insert, &names::getMemoryView, &names::reversed,
                              &names::repeated, &names::fromListOrTuple, &names::getSumOfElements,
                              &names::countFalse, &names::tolist, &names::release,
                              &names::dunderLen, &names::separator, &names::transformVector3DList,
                              &names::matrix4x4ListToEulerList,
                              &names::matrix4x4ListToQuaternionList}) &&
           makeFieldKeys() &&
           forEachClass([](auto c) { return ClassSteps<decltype(c)>::makeConstants(); });
}

bool startUp(PyObject* module) {
    if (!makeConstants()) return false;
    kv::Sibling rawlist(rawlist::kModule);
    // bindType fills in a table as well as a type; only the type, stored in rawListType, outlives
    // this function.
    const RawListTable* rawTable = nullptr;
    if (!kv::bindType<RawListObject>(rawlist, "RawList", rawListType, rawTable)) return false;
    if (!view::ready()) return false;
    // Each pass covers the list classes before the next pass starts: types, iterators, the two
    // bindings, then class methods. The argument c serves only to select the ClassSteps
    // specialisation through its type. A false from one pass skips the rest and fails the
    // start-up.
    return forEachClass([&](auto c) { return ClassSteps<decltype(c)>::publish(module); }) &&
           forEachClass([&](auto c) { return ClassSteps<decltype(c)>::publishIterator(module); }) &&
           bindConversion() && bindListUtils() &&
           forEachClass([](auto c) { return ClassSteps<decltype(c)>::installClassMethods(); });
}

}  // namespace
}  // namespace kalvor::core_lists

KV_MODULE(core_lists, kalvor::core_lists)
