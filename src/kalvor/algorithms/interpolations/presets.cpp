// kalvor.algorithms.interpolations.presets: a preset name and two easing flags to a new curve. The
// classes and exponentByName are looked up in the module's namespace at every call, so replacing
// them there takes effect.
#include "kalvor/algorithms/interpolations/presets.hpp"

#include "kalvor/algorithms/interpolations/implementations.hpp"
#include "kit/kit.hpp"

namespace kalvor::presets {
namespace {

// Chooses an easing class from a preset name and two flags, and calls it with that preset's
// arguments. getInterpolationPreset settles the Linear cases first, then compares the name with
// the sinusoidal preset, the keys of exponentByName and the remaining presets, in that order;
// buildVariant picks the class by the flags and build calls it. The lookups go through moduleDict,
// an owned reference that startUp sets along with the constants, so startUp has to succeed before
// a preset is requested.
PyObject* moduleDict = nullptr;

kv::Constant noArguments{kv::emptyTuple};
// The tuple is passed as positional arguments, so its order must be that of the class: base 2.0,
// then exponent 5.
kv::Constant exponentialArguments{[] { return Py_BuildValue("(di)", 2.0, 5); }};
kv::Constant backArguments{[] { return Py_BuildValue("(d)", 1.7); }};
kv::Constant bounceArguments{[] { return Py_BuildValue("(id)", 4, 1.5); }};
// In the order of Elastic's parameters: 6 bounces, base 1.6, exponent 6.
kv::Constant elasticArguments{[] { return Py_BuildValue("(idi)", 6, 1.6, 6); }};
kv::Constant exponentByNameName{kv::intern<"exponentByName">};
kv::Constant keysName{kv::intern<"keys">};
kv::Constant linearName{kv::intern<"Linear">};

// A family's preset: its name and its three classes, built with the same arguments.
struct Preset {
    Preset(kv::Constant::Maker presetName, kv::Constant::Maker inClass, kv::Constant::Maker outClass,
           kv::Constant::Maker inOutClass, kv::Constant* presetArguments)
        : name(presetName), in(inClass), out(outClass), inOut(inOutClass), arguments(presetArguments) {}
    kv::Constant name, in, out, inOut;
    // Points to one of the shared tuples above and does not own it. It is null for power, whose
    // tuple is built from the exponent at each call, so power must stay out of the loop that reads
    // this pointer.
    kv::Constant* arguments;
};

Preset sinusoidal{kv::intern<"SINUSOIDAL">, kv::intern<"SinIn">, kv::intern<"SinOut">,
                  kv::intern<"SinInOut">, &noArguments};
Preset power{kv::intern<"POWER">, kv::intern<"PowerIn">, kv::intern<"PowerOut">,
             kv::intern<"PowerInOut">, nullptr};
Preset exponential{kv::intern<"EXPONENTIAL">, kv::intern<"ExponentialIn">, kv::intern<"ExponentialOut">,
                   kv::intern<"ExponentialInOut">, &exponentialArguments};
Preset circular{kv::intern<"CIRCULAR">, kv::intern<"CircularIn">, kv::intern<"CircularOut">,
                kv::intern<"CircularInOut">, &noArguments};
Preset back{kv::intern<"BACK">, kv::intern<"BackIn">, kv::intern<"BackOut">, kv::intern<"BackInOut">,
            &backArguments};
Preset bounce{kv::intern<"BOUNCE">, kv::intern<"BounceIn">, kv::intern<"BounceOut">,
              kv::intern<"BounceInOut">, &bounceArguments};
Preset elastic{kv::intern<"ELASTIC">, kv::intern<"ElasticIn">, kv::intern<"ElasticOut">,
               kv::intern<"ElasticInOut">, &elasticArguments};
kv::Constant linearPresetName{kv::intern<"LINEAR">};

// A module-level name, as the function body would see it.
PyObject* global(PyObject* name) {
    // A null result means either a missing key or a failed lookup. Only the missing key becomes a
    // NameError; a failure keeps its own exception.
    PyObject* value = PyDict_GetItemWithError(moduleDict, name);
    if (value == nullptr && !PyErr_Occurred())
        PyErr_Format(PyExc_NameError, "name '%U' is not defined", name);
    // The dictionary lends its reference. The caller gets one of its own, and null passes through.
    return Py_XNewRef(value);
}

PyObject* build(PyObject* className, PyObject* arguments) {
    // Holding the class keeps it alive during the call, even if the constructor's code replaces
    // the name in the module.
    kv::Ref type = kv::Ref::steal(global(className));
    if (!type) return nullptr;
    return PyObject_Call(type.get(), arguments, nullptr);
}

// The flags are taken by their truth once each, easeOut only when the choice needs it.
class Flags {
public:
    // Both pointers are borrowed, so the object must not outlive the call whose arguments they
    // are.
    Flags(PyObject* easeIn, PyObject* easeOut) : easeIn_(easeIn), easeOut_(easeOut) {}
    int in() { return truth(easeIn_, in_); }
    int out() { return truth(easeOut_, out_); }

private:
    static int truth(PyObject* value, int& known) {
        // Taking the truth can run scripting-side code, so the answer is kept and later calls
        // reuse it. A failure stays at -1, and callers must return at once with the exception set.
        if (known < 0) known = PyObject_IsTrue(value);
        return known;
    }
    PyObject* easeIn_;
    PyObject* easeOut_;
    int in_ = -1, out_ = -1;
};

PyObject* buildVariant(const Preset& preset, Flags& flags, PyObject* arguments) {
    int in = flags.in();
    if (in < 0) return nullptr;
    int out = flags.out();
    if (out < 0) return nullptr;
    // Both flags false cannot arrive here, since getInterpolationPreset has already returned
    // Linear for that; the last choice therefore means easeOut alone.
    const kv::Constant& variant = in && out ? preset.inOut : (in ? preset.in : preset.out);
    return build(variant.get(), arguments);
}

bool named(PyObject* name, const kv::Constant& presetName) {
    // PyUnicode_Compare needs strings, and None is the one other value the caller's type check
    // lets through.
    return name != Py_None && PyUnicode_Compare(name, presetName.get()) == 0;
}

// -1 on error, else whether `name` is a key of the current exponentByName; the exponent in `out`.
int powerExponent(PyObject* name, kv::Ref& exponent) {
    // The table is fetched once and held, so the key test and the item lookup use the same object
    // even if the name is rebound in between.
    kv::Ref table = kv::Ref::steal(global(exponentByNameName.get()));
    if (!table) return -1;
    kv::Ref keys = kv::Ref::steal(PyObject_CallMethodNoArgs(table.get(), keysName.get()));
    if (!keys) return -1;
    int contained = PySequence_Contains(keys.get(), name);
    if (contained <= 0) return contained;
    exponent = kv::Ref::steal(PyObject_GetItem(table.get(), name));
    return exponent ? 1 : -1;
}

constexpr kv::Signature<3> signature{"getInterpolationPreset", {"name", "easeIn", "easeOut"}, 3};

PyObject* getInterpolationPreset(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    std::array<PyObject*, 3> bound;
    if (!signature.bind(args, nargs, kwnames, bound)) return nullptr;
    auto [name, easeIn, easeOut] = bound;
    // The test is exact, so subclasses of str are refused. None passes and matches no preset
    // constant.
    if (name != Py_None && !PyUnicode_CheckExact(name))
        return kv::raiseArgumentType("name", &PyUnicode_Type, name);

    Flags flags(easeIn, easeOut);
    int in = flags.in();
    if (in < 0) return nullptr;
    // With both flags false the result is Linear whatever the name, even None or an unknown one.
    // When easeIn is true, easeOut is not tested yet, so a LINEAR request leaves its truth
    // untaken.
    if (!in) {
        int out = flags.out();
        if (out < 0) return nullptr;
        if (!out) return build(linearName.get(), noArguments.get());
    }
    if (named(name, linearPresetName)) return build(linearName.get(), noArguments.get());
    if (named(name, sinusoidal.name)) return buildVariant(sinusoidal, flags, noArguments.get());
    kv::Ref exponent;
    // This comes before the remaining presets, so a key added to exponentByName under one of their
    // names, such as BACK, wins over that preset. CUBIC yields 3, and the chosen power class is
    // called with (3).
    int isPower = powerExponent(name, exponent);
    if (isPower < 0) return nullptr;
    if (isPower) {
        kv::Ref arguments = kv::Ref::steal(PyTuple_Pack(1, exponent.get()));
        return arguments ? buildVariant(power, flags, arguments.get()) : nullptr;
    }
    for (Preset* preset : {&exponential, &circular, &back, &bounce, &elastic})
        if (named(name, preset->name)) return buildVariant(*preset, flags, preset->arguments->get());
    return kv::raise(PyExc_ValueError, "no preset with name '%S'", name);
}

// Must have static lifetime, because the function objects made from it keep pointing into the
// table.
PyMethodDef methods[] = {
    {"getInterpolationPreset", kv::method<getInterpolationPreset>(), METH_FASTCALL | METH_KEYWORDS,
     kv::functionDoc<signature>},
    {nullptr, nullptr, 0, nullptr},
};

bool addExponents(PyObject* module) {
    kv::Ref table = kv::Ref::steal(
        Py_BuildValue("{s:i,s:i,s:i,s:i}", "QUADRATIC", 2, "CUBIC", 3, "QUARTIC", 4, "QUINTIC", 5));
    // PyModule_AddObjectRef takes its own reference, so the local one is still released here.
    return table && PyModule_AddObjectRef(module, "exponentByName", table.get()) == 0;
}

bool startUp(PyObject* module) {
    // Each preset's name and three class names must be listed here to be created. A new preset
    // also needs a place in the loop of getInterpolationPreset.
    std::initializer_list<kv::Constant*> presetNames = {
        &sinusoidal.name, &sinusoidal.in, &sinusoidal.out, &sinusoidal.inOut, &power.name, &power.in,
        &power.out, &power.inOut, &exponential.name, &exponential.in, &exponential.out, &exponential.inOut,
        &circular.name, &circular.in, &circular.out, &circular.inOut, &back.name, &back.in, &back.out,
        &back.inOut, &bounce.name, &bounce.in, &bounce.out, &bounce.inOut, &elastic.name, &elastic.in,
        &elastic.out, &elastic.inOut};
    if (!kv::makeConstants({&noArguments, &exponentialArguments, &backArguments, &bounceArguments,
                            &elasticArguments, &exponentByNameName, &keysName, &linearName,
                            &linearPresetName}) ||
        !kv::makeConstants(presetNames))
        return false;
    // PyModule_GetDict lends its reference, so a new one is taken; a dictionary kept from an
    // earlier start-up is released. The exponent table is added last, after the import, so an
    // imported exponentByName cannot replace it.
    Py_XSETREF(moduleDict, Py_NewRef(PyModule_GetDict(module)));
    // `from ...implementations import *` in the module body.
    return PyModule_AddFunctions(module, methods) == 0 && kv::importAll(module, implementations::kModule) &&
           addExponents(module);
}

}  // namespace
}  // namespace kalvor::presets

KV_MODULE(presets, kalvor::presets)
