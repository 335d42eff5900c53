// The vector operations' written-out loops in every instruction set this processor runs, beside the
// vector module's function each stands for called once per vector, for comparing them to the bit.
#include "kalvor/nodes/vector/vector_ops/kernels.hpp"
#include "kvtest.hpp"

#include <string_view>
#include <vector>

namespace kvtest {
namespace {

namespace vector_ops = kalvor::vector_ops;
using kalvor::Vector3;

bool bind() {
    kv::Sibling module(kalvor::vector::kModule);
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

const PyMethodDef methods[] = {
    {"vectorKernelRuns", kv::method(vectorKernelRuns), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"vector kernels", methods, bind});

}  // namespace
}  // namespace kvtest
