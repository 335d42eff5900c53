// The eighteen list classes: what differs between them, in the order the module defines them.
#pragma once
#include "kalvor/data_structures/lists/core_lists/structured_conversions.hpp"

#include <tuple>

namespace kalvor::core_lists {

enum class Kind { Floating, Integer, Boolean, Structured };

// ViewItem converts one item of a memory view; a view of `viewItems` items per element, or none.
template <class ElementT, class ConversionT, Kind K, class ViewItemT, int ViewItems>
struct ClassTraits {
    using Element = ElementT;
    using Conversion = ConversionT;
    using ViewItem = ViewItemT;
    static constexpr Kind kind = K;
    static constexpr int viewItems = ViewItems;
};

template <class T>
using FloatingTraits = ClassTraits<T, FloatingConversion<T>, Kind::Floating, FloatingConversion<T>, 1>;
template <class T>
using IntegerTraits = ClassTraits<T, IntegerConversion<T>, Kind::Integer, IntegerConversion<T>, 1>;
template <class T, class Conversion, int Items>
using StructTraits = ClassTraits<T, Conversion, Kind::Structured, FloatingConversion<float>, Items>;

#define KV_LIST_CLASS(Name, Format, ...)                                                 \
    struct Name##Class : __VA_ARGS__ {                                                      \
        static constexpr const char* name = #Name;                                          \
        static constexpr const char* qualifiedName = kv::qualified<kModule, #Name>;         \
        static constexpr const char* iteratorShortName = #Name "Iterator";                  \
        static constexpr const char* iteratorName = kv::qualified<kModule, #Name "Iterator">; \
        static constexpr const char* viewFormat = Format;                                   \
    }

KV_LIST_CLASS(FloatList, "f", FloatingTraits<float>);
KV_LIST_CLASS(DoubleList, "d", FloatingTraits<double>);
KV_LIST_CLASS(CharList, "c", IntegerTraits<std::int8_t>);
KV_LIST_CLASS(UCharList, "B", IntegerTraits<std::uint8_t>);
KV_LIST_CLASS(LongList, "q", IntegerTraits<long>);
KV_LIST_CLASS(ULongList, "Q", IntegerTraits<unsigned long>);
KV_LIST_CLASS(IntegerList, "i", IntegerTraits<std::int32_t>);
KV_LIST_CLASS(UIntegerList, "I", IntegerTraits<std::uint32_t>);
KV_LIST_CLASS(ShortList, "h", IntegerTraits<std::int16_t>);
KV_LIST_CLASS(UShortList, "H", IntegerTraits<std::uint16_t>);
KV_LIST_CLASS(LongLongList, "q", IntegerTraits<long long>);
KV_LIST_CLASS(ULongLongList, "Q", IntegerTraits<unsigned long long>);
KV_LIST_CLASS(BooleanList, "c", ClassTraits<std::int8_t, BooleanConversion, Kind::Boolean,
                           IntegerConversion<std::int8_t>, 1>);
KV_LIST_CLASS(Vector3DList, "f", StructTraits<Vector3, Vector3Conversion, 3>);
KV_LIST_CLASS(EulerList, "", StructTraits<Euler3, Euler3Conversion, 0>);
KV_LIST_CLASS(Matrix4x4List, "f", StructTraits<Matrix4, Matrix4Conversion, 16>);
KV_LIST_CLASS(QuaternionList, "f", StructTraits<Quaternion, QuaternionConversion, 4>);
KV_LIST_CLASS(EdgeIndicesList, "I", ClassTraits<EdgeIndices, EdgeIndicesConversion, Kind::Structured,
                           IntegerConversion<std::uint32_t>, 2>);

#undef KV_LIST_CLASS

using AllClasses =
    std::tuple<FloatListClass, DoubleListClass, CharListClass, UCharListClass, LongListClass,
               ULongListClass, IntegerListClass, UIntegerListClass, ShortListClass, UShortListClass,
               LongLongListClass, ULongLongListClass, BooleanListClass, Vector3DListClass,
               EulerListClass, Matrix4x4ListClass, QuaternionListClass, EdgeIndicesListClass>;

template <class C>
using ElementOf = typename C::Element;
template <class C>
using ListOf = ListObject<typename C::Element>;
template <class C>
using TableOf = ListTable<typename C::Element>;

}  // namespace kalvor::core_lists
