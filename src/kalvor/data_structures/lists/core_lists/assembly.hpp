// Building one list class from its groups, and the module's start-up over all eighteen.
#pragma once
#include "kalvor/data_structures/lists/core_lists/groups.hpp"

namespace kalvor::core_lists {

template <class C>
struct Assembly {
    template <class G>
    static void apply() {
        if constexpr (requires { G::fill(State<C>::table); }) G::fill(State<C>::table);
        if constexpr (requires { G::protocol(State<C>::type); }) G::protocol(State<C>::type);
        if constexpr (requires { G::methods(State<C>::methods); }) G::methods(State<C>::methods);
    }

    template <class G>
    static bool installOne() {
        if constexpr (requires { G::install(&State<C>::type); })
            return G::install(&State<C>::type);
        else
            return true;
    }

    // Table filled, RawList as base, class made ready and published with its table.
    static bool publish(PyObject* module) {
        PyTypeObject& type = State<C>::type;
        State<C>::methods.clear();
        std::apply([](auto... groups) { (apply<decltype(groups)>(), ...); }, GroupsOf<C>{});
        State<C>::methods.push_back({nullptr, nullptr, 0, nullptr});
        type.tp_methods = State<C>::methods.data();
        type.tp_as_number = &State<C>::number;
        type.tp_as_sequence = &State<C>::sequence;
        type.tp_as_mapping = &State<C>::mapping;
        type.tp_base = rawListType;
        return kv::publishType(module, &type, C::name, &State<C>::table);
    }

    static bool publishIterator(PyObject* module) {
        return Iteration<C>::prepare() &&
               PyModule_AddObjectRef(module, C::iteratorShortName,
                                     kv::asObject(&State<C>::iteratorType)) == 0;
    }

    static bool install() {
        return std::apply([](auto... groups) { return (installOne<decltype(groups)>() && ...); },
                          GroupsOf<C>{});
    }
};

template <class F>
bool forEachClass(F&& step) {
    return std::apply([&](auto... classes) { return (step(classes) && ...); }, AllClasses{});
}

}  // namespace kalvor::core_lists
