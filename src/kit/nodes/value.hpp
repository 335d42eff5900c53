// Values written in a node class's declaration (property options, socket options, class
// attributes) and turned into Python objects when the class or socket is made. The framework's
// update callbacks are named values, looked up in the add-on when the value is made.
#pragma once
#include "kit/host_modules.hpp"
#include "kit/ref.hpp"

#include <concepts>
#include <initializer_list>

namespace kv {

class NodeValue {
public:
    enum class Kind { Text, Truth, Integer, Real, IntegerTriple, RealTriple, Object, Callback };

    NodeValue(const char* text) : kind_(Kind::Text), text_(text) {}
    NodeValue(bool truth) : kind_(Kind::Truth), integers_{truth} {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    NodeValue(T integer) : kind_(Kind::Integer), integers_{static_cast<long long>(integer)} {}
    template <std::floating_point T>
    NodeValue(T real) : kind_(Kind::Real), reals_{static_cast<double>(real)} {}
    // A Python object the module made (an item table, a search-tag list); borrowed.
    NodeValue(PyObject* object) : kind_(Kind::Object), object_(object) {}

    // (x, y, z) of integers or of floats, as socket values of vectors are written.
    template <std::integral T>
    static NodeValue triple(T x, T y, T z) {
        NodeValue value(Kind::IntegerTriple);
        value.integers_[0] = x, value.integers_[1] = y, value.integers_[2] = z;
        return value;
    }
    template <std::floating_point T>
    static NodeValue triple(T x, T y, T z) {
        NodeValue value(Kind::RealTriple);
        value.reals_[0] = x, value.reals_[1] = y, value.reals_[2] = z;
        return value;
    }

    // The add-on's callbacks: KalvorNode.updateSockets rebuilds the sockets, the events'
    // propertyChanged runs the tree again, executionCodeChanged rebuilds its program.
    static NodeValue updateSockets() { return callback(host::kBaseTypes, "KalvorNode", "updateSockets"); }
    static NodeValue propertyChanged() { return callback(host::kEvents, nullptr, "propertyChanged"); }
    static NodeValue executionCodeChanged() {
        return callback(host::kEvents, nullptr, "executionCodeChanged");
    }

    // A new reference, or null with the error set.
    Ref make() const {
        switch (kind_) {
        case Kind::Text: return Ref::steal(PyUnicode_FromString(text_));
        case Kind::Truth: return Ref::borrow(integers_[0] ? Py_True : Py_False);
        case Kind::Integer: return Ref::steal(PyLong_FromLongLong(integers_[0]));
        case Kind::Real: return Ref::steal(PyFloat_FromDouble(reals_[0]));
        case Kind::IntegerTriple:
            return Ref::steal(Py_BuildValue("(LLL)", integers_[0], integers_[1], integers_[2]));
        case Kind::RealTriple: return Ref::steal(Py_BuildValue("(ddd)", reals_[0], reals_[1], reals_[2]));
        case Kind::Object: return Ref::borrow(object_);
        case Kind::Callback: return lookUp();
        }
        return Ref();
    }

private:
    explicit NodeValue(Kind kind) : kind_(kind) {}

    static NodeValue callback(const char* module, const char* owner, const char* name) {
        NodeValue value(Kind::Callback);
        value.text_ = module, value.owner_ = owner, value.name_ = name;
        return value;
    }

    Ref lookUp() const {
        Ref scope = Ref::steal(PyImport_ImportModule(text_));
        if (scope && owner_ != nullptr) scope = Ref::steal(PyObject_GetAttrString(scope.get(), owner_));
        if (!scope) return scope;
        return Ref::steal(PyObject_GetAttrString(scope.get(), name_));
    }

    Kind kind_;
    const char* text_ = nullptr;
    const char* owner_ = nullptr;
    const char* name_ = nullptr;
    long long integers_[3]{};
    double reals_[3]{};
    PyObject* object_ = nullptr;
};

// name = value, as a keyword argument of a property constructor or a socket call.
struct Keyword {
    const char* name;
    NodeValue value;
};

using Keywords = std::initializer_list<Keyword>;

// A new dict of the keywords, or null with the error set.
inline Ref makeKeywords(Keywords keywords) {
    Ref dict = Ref::steal(PyDict_New());
    if (!dict) return dict;
    for (const Keyword& keyword : keywords) {
        Ref value = keyword.value.make();
        if (!value || PyDict_SetItemString(dict.get(), keyword.name, value.get()) < 0) return Ref();
    }
    return dict;
}

}  // namespace kv
