// kalvor.data_structures.interpolation_core: the curve base. It computes nothing itself; its Python
// faces are construction, the clamping call and the text form.
#include "kalvor/data_structures/interpolation_core.hpp"

#include "kit/kit.hpp"

namespace kalvor::interpolation_core {
namespace {

PyTypeObject interpolationCoreType =
    kv::makeType(kv::qualified<kModule, "InterpolationCore">, sizeof(InterpolationCoreObject));

InterpolationCoreObject* self(PyObject* object) { return reinterpret_cast<InterpolationCoreObject*>(object); }

// No error channel: the NotImplementedError goes to the unraisable hook and the value is 0.
double evaluate(InterpolationCoreObject*, double) {
    kv::raiseBare(PyExc_NotImplementedError);
    kv::reportUnraisable(kv::qualified<kModule, "InterpolationCore", "evaluate">);
    return 0.0;
}

constexpr InterpolationCoreTable interpolationCoreTable{evaluate};

kv::Constant className{kv::intern<"__class__">};
kv::Constant nameName{kv::intern<"__name__">};

// Arguments belong to the subclasses' constructors, which declare their own parameters.
PyObject* construct(PyTypeObject* type, PyObject*, PyObject*) {
    PyObject* object = type->tp_alloc(type, 0);
    if (object == nullptr) return nullptr;
    self(object)->table = &interpolationCoreTable;
    self(object)->clamped = 0;
    return object;
}

constexpr kv::Signature<1> callSignature{"__call__", {"x"}, 1};

// The scripting side's call: x clamped to [0, 1] first; a NaN passes, since 1.0 < NaN is false.
PyObject* call(PyObject* object, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, 1> bound;
    double x;
    if (!callSignature.bind(args, kwargs, bound) || !kv::toDouble(bound[0], x)) return nullptr;
    if (x < 0.0)
        x = 0.0;
    else if (1.0 < x)
        x = 1.0;
    return PyFloat_FromDouble(self(object)->evaluate(x));
}

// The name is looked up on the object, so scripting-side subclasses show their own.
PyObject* repr(PyObject* object) {
    kv::Ref type = kv::Ref::steal(PyObject_GetAttr(object, className.get()));
    if (!type) return nullptr;
    kv::Ref name = kv::Ref::steal(PyObject_GetAttr(type.get(), nameName.get()));
    if (!name) return nullptr;
    return PyUnicode_FromFormat("<Interpolation %R>", name.get());
}

bool startUp(PyObject* module) {
    if (!kv::makeConstants({&className, &nameName})) return false;
    interpolationCoreType.tp_new = kv::slot<construct>();
    interpolationCoreType.tp_call = kv::slot<call>();
    interpolationCoreType.tp_repr = kv::slot<repr>();
    return kv::publishType(module, &interpolationCoreType, "InterpolationCore", &interpolationCoreTable);
}

}  // namespace
}  // namespace kalvor::interpolation_core

KV_MODULE(interpolation_core, kalvor::interpolation_core)
