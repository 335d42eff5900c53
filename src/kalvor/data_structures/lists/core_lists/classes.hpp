// The eighteen list classes and what differs between them, in the order the module defines them;
// their process-wide objects; and what every operation shares: the constants made at start-up and
// the override rule.
#pragma once
#include "kalvor/data_structures/lists/core_lists/conversions.hpp"

#include <tuple>

namespace kalvor::core_lists {

enum class Kind { Floating, Integer, Boolean, Structured };

// A memory view of `items` items of `format` per element, each converted by `ItemConversion`; no
// view when `items` is 0.
template <kv::Name Format, class ItemConversion, int Items>
struct View {
    static constexpr const char* format = Format.text;
    using Item = ItemConversion;
    static constexpr int items = Items;
};

template <kv::Name Head, kv::Name Tail>
constexpr auto joinedName() {
    char text[Head.size + Tail.size + 1]{};
    for (std::size_t i = 0; i < Head.size; ++i) text[i] = Head.text[i];
    for (std::size_t i = 0; i < Tail.size; ++i) text[Head.size + i] = Tail.text[i];
    return kv::Name<Head.size + Tail.size + 1>(text);
}

// `Extras<C>` holds the methods only this class has.
template <kv::Name Name, class ElementT, class ConversionT, Kind K, class ViewT,
          template <class> class ExtrasT>
struct ClassTraits {
    using Element = ElementT;
    using Conversion = ConversionT;
    using MemoryView = ViewT;
    template <class C>
    using Extras = ExtrasT<C>;
    static constexpr Kind kind = K;

    static constexpr const char* name = Name.text;
    static constexpr const char* qualifiedName = kv::qualified<kModule, Name>;
    static constexpr auto iteratorName = joinedName<Name, "Iterator">();
    static constexpr const char* iteratorQualifiedName = kv::qualified<kModule, iteratorName>;
    static constexpr auto converterName = joinedName<"to", Name>();  // fromValues' converter
};

// The collections of per-class methods (extras.hpp).
template <class C> struct NoExtras;
template <class C> struct NumberAggregates;
template <class C> struct BooleanAggregates;
template <class C> struct Vector3DMethods;
template <class C> struct Matrix4x4Methods;
template <class C> struct EdgeIndicesMethods;

template <kv::Name Name, class T, kv::Name Format>
using FloatingClass = ClassTraits<Name, T, FloatingConversion<T>, Kind::Floating,
                                  View<Format, FloatingConversion<T>, 1>, NumberAggregates>;
template <kv::Name Name, class T, kv::Name Format>
using IntegerClass = ClassTraits<Name, T, IntegerConversion<T>, Kind::Integer,
                                 View<Format, IntegerConversion<T>, 1>, NumberAggregates>;
template <kv::Name Name, class T, class Conversion, kv::Name Format, int Items,
          template <class> class Extras>
using StructClass = ClassTraits<Name, T, Conversion, Kind::Structured,
                                View<Format, FloatingConversion<float>, Items>, Extras>;

using FloatListClass = FloatingClass<"FloatList", float, "f">;
using DoubleListClass = FloatingClass<"DoubleList", double, "d">;
using CharListClass = IntegerClass<"CharList", std::int8_t, "c">;
using UCharListClass = IntegerClass<"UCharList", std::uint8_t, "B">;
using LongListClass = IntegerClass<"LongList", long, "q">;
using ULongListClass = IntegerClass<"ULongList", unsigned long, "Q">;
using IntegerListClass = IntegerClass<"IntegerList", std::int32_t, "i">;
using UIntegerListClass = IntegerClass<"UIntegerList", std::uint32_t, "I">;
using ShortListClass = IntegerClass<"ShortList", std::int16_t, "h">;
using UShortListClass = IntegerClass<"UShortList", std::uint16_t, "H">;
using LongLongListClass = IntegerClass<"LongLongList", long long, "q">;
using ULongLongListClass = IntegerClass<"ULongLongList", unsigned long long, "Q">;
using BooleanListClass =
    ClassTraits<"BooleanList", std::int8_t, BooleanConversion, Kind::Boolean,
                View<"c", IntegerConversion<std::int8_t>, 1>, BooleanAggregates>;
using Vector3DListClass =
    StructClass<"Vector3DList", Vector3, Vector3Conversion, "f", 3, Vector3DMethods>;
using EulerListClass = StructClass<"EulerList", Euler3, Euler3Conversion, "", 0, NoExtras>;
using Matrix4x4ListClass =
    StructClass<"Matrix4x4List", Matrix4, Matrix4Conversion, "f", 16, Matrix4x4Methods>;
using QuaternionListClass =
    StructClass<"QuaternionList", Quaternion, QuaternionConversion, "f", 4, NoExtras>;
using EdgeIndicesListClass =
    ClassTraits<"EdgeIndicesList", EdgeIndices, EdgeIndicesConversion, Kind::Structured,
                View<"I", IntegerConversion<std::uint32_t>, 2>, EdgeIndicesMethods>;

using AllClasses =
    std::tuple<FloatListClass, DoubleListClass, CharListClass, UCharListClass, LongListClass,
               ULongListClass, IntegerListClass, UIntegerListClass, ShortListClass, UShortListClass,
               LongLongListClass, ULongLongListClass, BooleanListClass, Vector3DListClass,
               EulerListClass, Matrix4x4ListClass, QuaternionListClass, EdgeIndicesListClass>;

template <class F>
bool forEachClass(F&& step) {
    return std::apply([&](auto... classes) { return (step(classes) && ...); }, AllClasses{});
}

template <class C>
using ElementOf = typename C::Element;
template <class C>
using ListOf = ListObject<typename C::Element>;
template <class C>
using TableOf = ListTable<typename C::Element>;

// Per-class process-wide objects; the assembly fills them in.
template <class C>
struct State {
    static inline PyTypeObject type = kv::makeType(C::qualifiedName, sizeof(ListOf<C>));
    static inline TableOf<C> table{};
    static inline PyTypeObject iteratorType{};
    static inline PyNumberMethods number{};
    static inline PySequenceMethods sequence{};
    static inline PyMappingMethods mapping{};
    static inline kv::Constant converterName{kv::intern<C::converterName>};
};

template <class C>
PyTypeObject* typeOf() {
    return &State<C>::type;
}

template <class C>
ListOf<C>* asList(PyObject* object) {
    return reinterpret_cast<ListOf<C>*>(object);
}

template <class C>
bool isList(PyObject* object) {
    return PyObject_TypeCheck(object, typeOf<C>());
}

// RawList, bound at start-up: every list is created through its constructor.
inline PyTypeObject* rawListType = nullptr;

// A new list of the template class itself (storage.hpp).
template <class C>
kv::Ref newList(Py_ssize_t length);

// Interned names: of overridable operations for the override look-up, of methods called by name.
namespace names {
inline kv::Constant copy{kv::intern<"copy">};
inline kv::Constant clear{kv::intern<"clear">};
inline kv::Constant fill{kv::intern<"fill">};
inline kv::Constant append{kv::intern<"append">};
inline kv::Constant extend{kv::intern<"extend">};
inline kv::Constant remove{kv::intern<"remove">};
inline kv::Constant index{kv::intern<"index">};
inline kv::Constant count{kv::intern<"count">};
inline kv::Constant insert{kv::intern<"insert">};
inline kv::Constant getMemoryView{kv::intern<"getMemoryView">};
inline kv::Constant reversed{kv::intern<"reversed">};
inline kv::Constant repeated{kv::intern<"repeated">};
inline kv::Constant fromListOrTuple{kv::intern<"fromListOrTuple">};
inline kv::Constant getSumOfElements{kv::intern<"getSumOfElements">};
inline kv::Constant countFalse{kv::intern<"countFalse">};
inline kv::Constant tolist{kv::intern<"tolist">};
inline kv::Constant release{kv::intern<"release">};
inline kv::Constant dunderLen{kv::intern<"__len__">};
inline kv::Constant separator{kv::intern<", ">};  // of the text form
inline kv::Constant transformVector3DList{kv::intern<"transformVector3DList">};
inline kv::Constant matrix4x4ListToEulerList{kv::intern<"matrix4x4ListToEulerList">};
inline kv::Constant matrix4x4ListToQuaternionList{kv::intern<"matrix4x4ListToQuaternionList">};
}  // namespace names

template <kv::Name Keyword>
PyObject* keywordTuple() {
    return Py_BuildValue("(s)", Keyword.text);
}

// The arguments every list construction hands to RawList's constructor, and keyword names of calls.
inline kv::Constant emptyTuple{kv::emptyTuple};
inline kv::Constant amountKeyword{keywordTuple<"amount">};
inline kv::Constant capacityKeyword{keywordTuple<"capacity">};

// Native operations answer None or the error marker; callers that only need to know which.
// Takes over the result and tells whether it was a success.
inline bool succeeded(PyObject* result) { return static_cast<bool>(kv::Ref::steal(result)); }

// The same as the 0 / -1 that the interpreter's assignment slots return.
inline int statusOf(PyObject* result) { return succeeded(result) ? 0 : -1; }

}  // namespace kalvor::core_lists
