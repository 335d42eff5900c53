// How a curve class is made: its type object and table, its constructor from a class description,
// and the release of the references a layout owns.
//
// A description `Spec` holds the Layout, the Prepared arguments, prepare (binding and converting
// the arguments, before anything is allocated), store (fields from the prepared arguments) and
// clamped (the flag of a built curve).
#pragma once
#include "kalvor/algorithms/interpolations/implementations/arguments.hpp"

#include <type_traits>
#include <utility>

namespace kalvor::implementations {
namespace {

using Evaluate = double (*)(InterpolationCoreObject* self, double x);

inline constexpr unsigned long kPlainFlags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;
inline constexpr unsigned long kCollectedFlags = kPlainFlags | Py_TPFLAGS_HAVE_GC;

// Layouts holding an arbitrary object can close a reference cycle; those holding curves can be
// part of one. Both take part in the cycle collector.
template <class Layout>
inline constexpr bool kHoldsObject =
    std::is_same_v<Layout, PyInterpolationObject> || std::is_same_v<Layout, FCurveMappingObject>;
template <class Layout>
inline constexpr bool kCollected = kHoldsObject<Layout> || std::is_same_v<Layout, MixedObject> ||
                                   std::is_same_v<Layout, CachedInterpolationObject>;

// One published class: its type object and its method table (filled by the start-up).
template <kv::Name Name, class Layout_, class Table = InterpolationCoreTable>
struct CurveType {
    using Layout = Layout_;
    static inline PyTypeObject type = kv::makeType(kv::qualified<kModule, Name>, sizeof(Layout),
                                                   kCollected<Layout> ? kCollectedFlags : kPlainFlags);
    static inline Table table{};
    static constexpr const char* name = Name.text;
};

template <class Layout>
Layout& as(PyObject* object) {
    return *reinterpret_cast<Layout*>(object);
}

template <class Layout>
Layout& as(InterpolationCoreObject* object) {
    return *reinterpret_cast<Layout*>(object);
}

// evaluate of a class whose formula reads its layout.
template <class Layout, double (*Formula)(Layout&, double)>
double evaluateAs(InterpolationCoreObject* self, double x) {
    return Formula(as<Layout>(self), x);
}

// The constructor of every class: arguments first (they may run scripting-side code), then the base
// initialisation, then the fields and the class's table with nothing run in between, so no
// half-built curve is ever seen.
template <class Spec, auto* Table>
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    typename Spec::Prepared prepared{};
    if (!Spec::prepare(type, args, kwargs, prepared)) return nullptr;
    PyObject* object = curves.type->tp_new(type, emptyTuple.get(), nullptr);
    if (object == nullptr) return nullptr;
    auto& self = as<typename Spec::Layout>(object);
    Spec::store(self, prepared);
    self.core.table = Table;
    self.core.clamped = Spec::clamped(self);
    return object;
}

// Layouts without references own nothing to release.
template <class Layout, class F>
void forEachReference(Layout&, F&&) {}

template <class F>
void forEachReference(BounceObject& self, F&& f) {
    f(self.widths);
    f(self.heights);
}
template <class F>
void forEachReference(MixedObject& self, F&& f) {
    f(self.a);
    f(self.b);
}
template <class F>
void forEachReference(PyInterpolationObject& self, F&& f) {
    f(self.function);
}
template <class F>
void forEachReference(CachedInterpolationObject& self, F&& f) {
    f(self.original);
    f(self.cache);
}
template <class F>
void forEachReference(FCurveMappingObject& self, F&& f) {
    f(self.fCurve);
}

template <class Layout>
void releaseReferences(PyObject* object) {
    forEachReference(as<Layout>(object), [](auto*& field) {
        Py_XDECREF(reinterpret_cast<PyObject*>(std::exchange(field, nullptr)));
    });
}

template <class Layout>
void releasePlain(PyObject* object) {
    releaseReferences<Layout>(object);
    Py_TYPE(object)->tp_free(object);
}

// Curves holding curves form chains of any depth: the trashcan keeps their release from recursing
// deeply on the native stack.
template <class Layout>
void releaseCollected(PyObject* object) {
    PyObject_GC_UnTrack(object);
    Py_TRASHCAN_BEGIN(object, kv::slot<releaseCollected<Layout>>())  // the slot as installed
    releaseReferences<Layout>(object);
    Py_TYPE(object)->tp_free(object);
    Py_TRASHCAN_END
}

template <class Layout>
int traverse(PyObject* object, visitproc visit, void* arg) {
    int result = 0;
    forEachReference(as<Layout>(object), [&](auto*& field) {
        if (result == 0 && field != nullptr) result = visit(reinterpret_cast<PyObject*>(field), arg);
    });
    return result;
}

PyObject*& heldObject(PyInterpolationObject& self) { return self.function; }
PyObject*& heldObject(FCurveMappingObject& self) { return self.fCurve; }

// Breaking a cycle leaves None in place of the held object, so evaluate still finds an object (and
// reports that it cannot call it). Curves holding curves keep them: a cycle through them breaks at
// the object that closes it.
template <class Layout>
int clearHeldObject(PyObject* object) {
    Py_SETREF(heldObject(as<Layout>(object)), Py_NewRef(Py_None));
    return 0;
}

// What a type needs for its layout: a release for owned references; traversal for the collected
// layouts, and clearing where the layout holds an arbitrary object.
template <class Layout>
void installLifetime(PyTypeObject& type) {
    if constexpr (kCollected<Layout>) {
        type.tp_dealloc = kv::slot<releaseCollected<Layout>>();
        type.tp_traverse = kv::slot<traverse<Layout>>();
        type.tp_free = PyObject_GC_Del;
        if constexpr (kHoldsObject<Layout>) type.tp_clear = kv::slot<clearHeldObject<Layout>>();
    } else if constexpr (std::is_same_v<Layout, BounceObject>) {
        type.tp_dealloc = kv::slot<releasePlain<Layout>>();
    }
}

template <class C>
bool publishClass(PyObject* module, PyTypeObject* base, newfunc constructor) {
    C::type.tp_base = base;
    C::type.tp_new = constructor;  // the caller's kv::slot<...>()
    installLifetime<typename C::Layout>(C::type);
    return kv::publishType(module, &C::type, C::name, &C::table);
}

}  // namespace
}  // namespace kalvor::implementations
