// The vector operations' written-out loops in every instruction set this processor runs, beside the
// vector module's function each stands for called once per vector, for comparing them to the bit.
#include "kalvor/algorithms/mesh_generation/revolve/rings.hpp"
#include "kalvor/math/list_math/mixing.hpp"
#include "kalvor/nodes/vector/vector_ops/kernels.hpp"
#include "kvtest.hpp"

#include <string_view>
#include <vector>

namespace kvtest {
namespace {

namespace vector_ops = kalvor::vector_ops;
using kalvor::Vector3;

kalvor::vector::MixFunction* mixVec3 = nullptr;

bool bind() {
    kv::Sibling module(kalvor::vector::kModule);
    if (!module.function("mixVec3", mixVec3)) return false;
    auto bindAll = [&](auto& kernels) {
        for (auto& kernel : kernels)
            if (!module.function(kernel.name, kernel.function)) return false;
        return true;
    };
    return bindAll(vector_ops::pairKernels) && bindAll(vector_ops::numberKernels) &&
           bindAll(vector_ops::singleKernels);
}

struct Form {
    bool left, right;
};

// The per-element result, then `loop(level, out)` for each instruction set; n results each.
template <class Reference, class Loop>
PyObject* runs(std::size_t n, Reference reference, Loop loop) {
    kv::Ref results = kv::Ref::steal(PyList_New(0));
    if (!results) return nullptr;
    std::vector<Vector3> out(n);
    for (std::size_t i = 0; i < n; ++i) reference(&out[i], i);
    if (!appendPacked(results.get(), out)) return nullptr;
    for (int level = 0; level <= static_cast<int>(kv::processorIsa()); ++level) {
        std::vector<Vector3> run(n, Vector3{0.5f, 0.5f, 0.5f});
        loop(static_cast<std::size_t>(level), run.data());
        if (!appendPacked(results.get(), run)) return nullptr;
    }
    return PyList_AsTuple(results.get());
}

bool fits(Form form, std::size_t a, std::size_t b) {
    if ((form.left && b == 1) || (form.right && a == 1) || (!form.left && !form.right && a == b)) return true;
    return kv::raise(PyExc_ValueError, "operands do not fit the form"), false;
}

// vectorKernelRuns(function, form, a, b): function a vector module name, form "both", "left" (b
// one value) or "right" (a one vector), or "A" for a one-input function; a packed Vector3s, b
// packed Vector3s or, for a vector-and-number function, packed doubles.
PyObject* vectorKernelRuns(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 4) return kv::raise(PyExc_TypeError, "vectorKernelRuns(function, form, a, b)");
    const char* nameText = PyUnicode_AsUTF8(args[0]);
    const char* formText = nameText ? PyUnicode_AsUTF8(args[1]) : nullptr;
    std::vector<Vector3> a;
    if (formText == nullptr || !unpack(args[2], a)) return nullptr;
    const std::string_view name(nameText), formName(formText);
    const Form form{formName == "left", formName == "right"};
    for (const auto& k : vector_ops::singleKernels) {
        if (name != k.name) continue;
        const auto n = a.size();
        return runs(n, [&](Vector3* r, std::size_t i) { k.function(r, &a[i]); },
                    [&](std::size_t level, Vector3* out) { k.loop[level](out, a.data(), static_cast<Py_ssize_t>(n), k.function); });
    }
    for (const auto& k : vector_ops::pairKernels) {
        if (name != k.name) continue;
        std::vector<Vector3> b;
        if (!unpack(args[3], b) || !fits(form, a.size(), b.size())) return nullptr;
        const std::size_t n = form.right ? b.size() : a.size();
        const auto length = static_cast<Py_ssize_t>(n);
        return runs(
            n,
            [&](Vector3* r, std::size_t i) { k.function(r, &a[form.right ? 0 : i], &b[form.left ? 0 : i]); },
            [&](std::size_t level, Vector3* out) {
                const auto& loops = form.left ? k.left : form.right ? k.right : k.both;
                loops[level](out, a.data(), b.data(), length, k.function);
            });
    }
    for (const auto& k : vector_ops::numberKernels) {
        if (name != k.name) continue;
        std::vector<double> b;
        if (!unpack(args[3], b) || !fits(form, a.size(), b.size())) return nullptr;
        const std::size_t n = form.right ? b.size() : a.size();
        const auto length = static_cast<Py_ssize_t>(n);
        return runs(
            n,
            [&](Vector3* r, std::size_t i) {
                k.function(r, &a[form.right ? 0 : i], static_cast<float>(b[form.left ? 0 : i]));
            },
            [&](std::size_t level, Vector3* out) {
                if (form.left) k.left[level](out, a.data(), static_cast<float>(b[0]), length, k.function);
                else if (form.right) k.right[level](out, a.data(), b.data(), length, k.function);
                else k.both[level](out, a.data(), b.data(), length, k.function);
            });
    }
    return kv::raise(PyExc_ValueError, "no written-out loop for %s", nameText);
}

// mixKernelRuns(a, b, factor): mixVec3 per vector, then mixVec3Arrays's loop in each instruction
// set, over packed Vector3s of one length.
PyObject* mixKernelRuns(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 3) return kv::raise(PyExc_TypeError, "mixKernelRuns(a, b, factor)");
    std::vector<Vector3> a, b;
    float factor;
    if (!unpack(args[0], a) || !unpack(args[1], b) || !kv::toFloat(args[2], factor)) return nullptr;
    if (!fits(Form{false, false}, a.size(), b.size())) return nullptr;
    return runs(
        a.size(), [&](Vector3* r, std::size_t i) { mixVec3(r, &a[i], &b[i], factor); },
        [&](std::size_t level, Vector3* out) {
            kalvor::list_math::mixLoops[level](out, a.data(), b.data(), static_cast<long>(a.size()), factor, mixVec3);
        });
}

// ringKernelRuns(center, x, y, radius, resolution), the vectors packed: revolve's ring as it was
// written before its turns were tabled (a cosine and a sine per point), then the ring loop over the
// table in each instruction set.
PyObject* ringKernelRuns(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    namespace revolve = kalvor::revolve;
    if (nargs != 5) return kv::raise(PyExc_TypeError, "ringKernelRuns(center, x, y, radius, resolution)");
    std::vector<Vector3> parts[3];
    float radius;
    int resolution;
    for (int k = 0; k < 3; ++k)
        if (!unpack(args[k], parts[k])) return nullptr;
    if (!kv::toFloat(args[3], radius) || !kv::toInt32(args[4], resolution)) return nullptr;
    if (parts[0].size() != 1 || parts[1].size() != 1 || parts[2].size() != 1 || resolution < 1)
        return kv::raise(PyExc_ValueError, "one vector each and a resolution of at least 1");
    const revolve::Ring ring{parts[0][0], parts[1][0], parts[2][0], radius};
    revolve::Turns turns;
    if (!turns.make(resolution)) return PyErr_NoMemory();
    const float step = static_cast<float>(revolve::kTau / static_cast<double>(static_cast<float>(resolution)));
    float angle = 0.0f;
    return runs(
        static_cast<std::size_t>(resolution),
        [&](Vector3* r, std::size_t) {
            double c = std::cos(static_cast<double>(angle)), s = std::sin(static_cast<double>(angle));
            *r = {revolve::ringComponent(ring.x.x, ring.y.x, c, s, radius, ring.center.x),
                  revolve::ringComponent(ring.x.y, ring.y.y, c, s, radius, ring.center.y),
                  revolve::ringComponent(ring.x.z, ring.y.z, c, s, radius, ring.center.z)};
            angle += step;
        },
        [&](std::size_t level, Vector3* out) {
            revolve::ringLoops[level](ring, turns.cosines.get(), turns.sines.get(), resolution, out);
        });
}

const PyMethodDef methods[] = {
    {"ringKernelRuns", kv::method<ringKernelRuns>(), METH_FASTCALL, nullptr},
    {"vectorKernelRuns", kv::method<vectorKernelRuns>(), METH_FASTCALL, nullptr},
    {"mixKernelRuns", kv::method<mixKernelRuns>(), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"vector kernels", methods, bind});

}  // namespace
}  // namespace kvtest
