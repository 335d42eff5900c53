// A family: a core class owning the fields and the constructor, and In, Out and InOut classes that
// derive from it and override only evaluate. The core keeps the base's evaluate.
//
// Besides the class description (classes.hpp), a family `F` names its four classes (Named), gives
// its Table, the formulas in, out and inOut, and fill, which fills a table slot by slot.
#pragma once
#include "kalvor/algorithms/interpolations/implementations/classes.hpp"

namespace kalvor::implementations {
namespace {

template <std::size_t N, std::size_t M>
constexpr kv::Name<N + M - 1> join(const kv::Name<N>& head, const kv::Name<M>& tail) {
    char text[N + M - 1]{};
    for (std::size_t i = 0; i + 1 < N; ++i) text[i] = head.text[i];
    for (std::size_t i = 0; i < M; ++i) text[N - 1 + i] = tail.text[i];
    return kv::Name<N + M - 1>(text);
}

// The four class names of a family: "BackInterpolationCore", "BackIn", "BackOut", "BackInOut".
template <kv::Name Prefix>
struct Named {
    static constexpr auto coreName = join(Prefix, kv::Name{"InterpolationCore"});
    static constexpr auto inName = join(Prefix, kv::Name{"In"});
    static constexpr auto outName = join(Prefix, kv::Name{"Out"});
    static constexpr auto inOutName = join(Prefix, kv::Name{"InOut"});
};

// Families whose table is the base's single slot.
struct OneSlotTable {
    using Table = InterpolationCoreTable;
    static void fill(Table& table, Evaluate evaluate) { table.evaluate = evaluate; }
};

// Families without parameters ignore whatever they are given.
struct NoParameters {
    struct Prepared {};
    static bool prepare(PyTypeObject*, PyObject*, PyObject*, Prepared&) { return true; }
    template <class Layout>
    static void store(Layout&, Prepared&) {}
};

template <class F>
struct Family {
    using Layout = typename F::Layout;
    using Table = typename F::Table;
    using Core = CurveType<F::coreName, Layout, Table>;
    using In = CurveType<F::inName, Layout, Table>;
    using Out = CurveType<F::outName, Layout, Table>;
    using InOut = CurveType<F::inOutName, Layout, Table>;

    static bool publish(PyObject* module) {
        F::fill(Core::table, curves.table->evaluate);
        F::fill(In::table, evaluateAs<Layout, F::in>);
        F::fill(Out::table, evaluateAs<Layout, F::out>);
        F::fill(InOut::table, evaluateAs<Layout, F::inOut>);
        return publishClass<Core>(module, curves.type, kv::slot<construct<F, &Core::table>>()) &&
               publishClass<In>(module, &Core::type, kv::slot<construct<F, &In::table>>()) &&
               publishClass<Out>(module, &Core::type, kv::slot<construct<F, &Out::table>>()) &&
               publishClass<InOut>(module, &Core::type, kv::slot<construct<F, &InOut::table>>());
    }
};

}  // namespace
}  // namespace kalvor::implementations
