// One scan of a scalar list as compiled for an instruction set. Each set is made in files of its own
// (core_lists_scans_*.cpp), since each compiles every scan for every element type.
#pragma once
#include "core_lists.hpp"

#include "kalvor/data_structures/lists/core_lists/scans.hpp"

#include <string_view>
#include <tuple>
#include <type_traits>

namespace kvtest::typed_lists {

// The scans as compiled for instruction set I, each result as bytes: an element in its own bits, a
// position as a Py_ssize_t. `other` is the value's one-element list, or the list compared with.
template <kv::VectorIsa I, class E>
kv::Ref scanOnce(const std::string_view operation, bool byTruth, const ListObject<E>* list,
                 const ListObject<E>* other) {
    auto bytesOf = [](const auto& value) {
        return kv::Ref::steal(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(&value), sizeof value));
    };
    auto withTruth = [&](auto scan) { return byTruth ? scan(std::true_type{}) : scan(std::false_type{}); };
    const E* data = list->data;
    const Py_ssize_t n = list->length;
    if (operation == "index" || operation == "count" || operation == "equal") {
        if (other->length < (operation == "equal" ? n : 1)) {
            PyErr_SetString(PyExc_ValueError, "the other list is too short");
            return kv::Ref();
        }
        return withTruth([&](auto truth) {
            if (operation == "index") return bytesOf(scans::indexOf<I, truth()>(data, n, other->data[0]));
            if (operation == "count") return bytesOf(scans::countOf<I, truth()>(data, n, other->data[0]));
            return bytesOf(scans::firstDifference<I, truth()>(data, other->data, n));
        });
    }
    if (n == 0) {
        PyErr_SetString(PyExc_ValueError, "an empty list");
        return kv::Ref();
    }
    if (operation == "min") return bytesOf(scans::minimum<I>(data, n));
    if (operation == "max") return bytesOf(scans::maximum<I>(data, n));
    if constexpr (std::is_integral_v<E>)
        if (operation == "sum") return bytesOf(scans::sum<I>(data, n));
    PyErr_SetString(PyExc_ValueError, "no such scan");
    return kv::Ref();
}

// Makes the scans of level I for every scalar element type, in the file that names the level.
template <kv::VectorIsa I>
struct ScansAt {
    static constexpr std::tuple all{
        &scanOnce<I, float>,        &scanOnce<I, double>,        &scanOnce<I, std::int8_t>,
        &scanOnce<I, std::uint8_t>, &scanOnce<I, long>,          &scanOnce<I, unsigned long>,
        &scanOnce<I, std::int32_t>, &scanOnce<I, std::uint32_t>, &scanOnce<I, std::int16_t>,
        &scanOnce<I, std::uint16_t>, &scanOnce<I, long long>,    &scanOnce<I, unsigned long long>};
};

}  // namespace kvtest::typed_lists
