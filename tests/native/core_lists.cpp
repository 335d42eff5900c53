// Native faces of the typed lists: slots that have no Python method, and native calls of
// overridable operations (with the override look-up on), as sibling modules make them. The tables
// are here; the faces are compiled apart, by concern (core_lists_*.cpp).
#include "core_lists.hpp"

namespace kvtest {
namespace {

using namespace typed_lists;

bool bind() {
    kv::Sibling coreLists(kalvor::core_lists::kModule);
    return std::apply([&](auto&... c) { return (c.list.bind(coreLists, c.name) && ...); }, classes);
}

const PyMethodDef methods[] = {
    {"listTableSlotNames", kv::method<listTableSlotNames>(), METH_NOARGS, nullptr},
    {"importWithEmptySlot", kv::method<importWithEmptySlot>(), METH_O, nullptr},
    {"fields", kv::method<fields>(), METH_O, nullptr},
    {"grow", kv::method<grow>(), METH_FASTCALL, nullptr},
    {"shrinkToLength", kv::method<shrinkToLength>(), METH_O, nullptr},
    {"overwrite", kv::method<overwrite>(), METH_FASTCALL, nullptr},
    {"overwriteFromSelf", kv::method<overwriteFromSelf>(), METH_FASTCALL, nullptr},
    {"replaceWithZeros", kv::method<replaceWithZeros>(), METH_FASTCALL, nullptr},
    {"nativeCopy", kv::method<nativeCopy>(), METH_O, nullptr},
    {"nativeClear", kv::method<nativeClear>(), METH_O, nullptr},
    {"nativeGetMemoryView", kv::method<nativeGetMemoryView>(), METH_O, nullptr},
    {"convertInto", kv::method<convertInto>(), METH_FASTCALL, nullptr},
    {"elementAt", kv::method<elementAt>(), METH_FASTCALL, nullptr},
    {"roundTrip", kv::method<roundTrip>(), METH_FASTCALL, nullptr},
    {"nativeAppend", kv::method<nativeAppend>(), METH_FASTCALL, nullptr},
    {"nativeExtend", kv::method<nativeExtend>(), METH_FASTCALL, nullptr},
    {"extendList", kv::method<extendList>(), METH_FASTCALL, nullptr},
    {"extendTuple", kv::method<extendTuple>(), METH_FASTCALL, nullptr},
    {"nativeIndex", kv::method<nativeIndex>(), METH_FASTCALL, nullptr},
    {"nativeCount", kv::method<nativeCount>(), METH_FASTCALL, nullptr},
    {"nativeRemove", kv::method<nativeRemove>(), METH_FASTCALL, nullptr},
    {"searchIndex", kv::method<searchIndex>(), METH_FASTCALL, nullptr},
    {"equalsSameType", kv::method<equalsSameType>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"core_lists", methods, bind});

}  // namespace
}  // namespace kvtest

// Item access, slices, insertion, reversal and filling as native callers reach them; the scans.
namespace kvtest {
namespace {

using namespace typed_lists;

const PyMethodDef accessMethods[] = {
    {"tryCorrectIndex", kv::method<tryCorrectIndex>(), METH_FASTCALL, nullptr},
    {"getValueAtIndex", kv::method<getValueAtIndex>(), METH_FASTCALL, nullptr},
    {"setValueAtIndex", kv::method<setValueAtIndex>(), METH_FASTCALL, nullptr},
    {"removeValueAtIndex", kv::method<removeValueAtIndex>(), METH_FASTCALL, nullptr},
    {"nativeInsert", kv::method<nativeInsert>(), METH_FASTCALL, nullptr},
    {"nativeReversed", kv::method<nativeReversed>(), METH_O, nullptr},
    {"nativeFill", kv::method<nativeFill>(), METH_FASTCALL, nullptr},
    {"setValuesInSimpleSlice", kv::method<setValuesInSimpleSlice>(), METH_FASTCALL, nullptr},
    {"setValuesInExtendedSlice", kv::method<setValuesInExtendedSlice>(), METH_FASTCALL, nullptr},
    {"sliceOfList", kv::method<sliceOfList>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The classes are bound by the section above.
Register accessSection({"core_lists_access", accessMethods, [] { return true; }});

const PyMethodDef scanMethods[] = {
    {"scansAtEachLevel", kv::method<scansAtEachLevel>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register scanSection({"core_lists_scans", scanMethods, [] { return true; }});

}  // namespace
}  // namespace kvtest
