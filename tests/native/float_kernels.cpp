// The float operations' written-out loops in every instruction set this processor runs, beside the
// function each stands for called once per element, for comparing them to the bit.
#include "kalvor/math/number.hpp"
#include "kalvor/nodes/number/float_ops/kernels.hpp"
#include "kvtest.hpp"

#include <string_view>
#include <vector>

namespace kvtest {
namespace {

namespace float_ops = kalvor::float_ops;

// Runs each float kernel twice over the same packed doubles, once through its per-element function
// and once through its loop at each instruction-set level, and hands the raw bytes back for
// comparison. The kernel tables are shared state: this bind writes the number module's functions
// into every entry that has a numberName and leaves the other entries as they stand. It has to
// succeed before floatKernelRuns, which calls kernel.function directly. The names listed by
// floatKernelNames are the ones floatKernelRuns accepts as its operation.
bool bind() {
    kv::Sibling module(kalvor::number::kModule);
    for (auto& kernel : float_ops::pairKernels)
        if (kernel.numberName != nullptr && !module.function(kernel.numberName, kernel.function)) return false;
    for (auto& kernel : float_ops::singleKernels)
        if (kernel.numberName != nullptr && !module.function(kernel.numberName, kernel.function)) return false;
    return true;
}

// floatKernelRuns(operation, form, x, y): form "A" (x only), "both", "left" (y one double) or
// "right" (x one double); x and y packed doubles. A tuple of packed results: the function per
// element first, then the loop in each instruction set the processor runs, baseline first.
PyObject* floatKernelRuns(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs != 4) return kv::raise(PyExc_TypeError, "floatKernelRuns(operation, form, x, y)");
    const char* nameText = PyUnicode_AsUTF8(args[0]);
    const char* formText = nameText ? PyUnicode_AsUTF8(args[1]) : nullptr;
    std::vector<double> x, y;
    // A failed name conversion leaves formText null as well, so one test covers both strings. The
    // Python error is already set by whichever conversion failed.
    if (formText == nullptr || !unpack(args[2], x) || !unpack(args[3], y)) return nullptr;
    const std::string_view name(nameText), form(formText);
    // The processor's level is used as the highest index into the loop arrays, so the count is one
    // more: a level of 2 runs entries 0, 1 and 2. A higher entry may hold instructions this
    // processor can't execute.
    const int levels = static_cast<int>(kv::processorIsa()) + 1;
    kv::Ref results = kv::Ref::steal(PyList_New(0));
    if (!results) return nullptr;

    // This form computes from x alone, but y has already been unpacked and must still be a bytes
    // object of whole doubles.
    if (form == "A") {
        for (const auto& kernel : float_ops::singleKernels) {
            if (name != kernel.name) continue;
            const auto n = static_cast<Py_ssize_t>(x.size());
            std::vector<double> out(x.size());
            for (std::size_t i = 0; i < x.size(); ++i) out[i] = kernel.function(x[i]);
            if (!appendPacked(results.get(), out)) return nullptr;
            for (int level = 0; level < levels; ++level) {
                // The prefill makes a skipped element visible: a position the loop never writes
                // stays 0.5 and differs from the reference, unless the right result happens to be
                // 0.5.
                std::vector<double> run(x.size(), 0.5);
                kernel.loop[static_cast<std::size_t>(level)](x.data(), run.data(), n);
                if (!appendPacked(results.get(), run)) return nullptr;
            }
            // The tuple takes its own references, and the Ref drops the list on return.
            return PyList_AsTuple(results.get());
        }
        return kv::raise(PyExc_ValueError, "no single-input loop %s", nameText);
    }
    for (const auto& kernel : float_ops::pairKernels) {
        if (name != kernel.name) continue;
        const bool left = form == "left", right = form == "right";
        if (!left && !right && form != "both") return kv::raise(PyExc_ValueError, "no form %s", formText);
        // The loops get raw pointers and a single count, so the sizes must agree before any call.
        // With "left", three values in x need exactly one in y; with "both", three need three.
        if ((left && y.size() != 1) || (right && x.size() != 1) || (!left && !right && x.size() != y.size()))
            return kv::raise(PyExc_ValueError, "operands do not fit the form");
        // The operand that isn't held constant sets the element count. For "right" with x = {2}
        // and y = {1, 5, 7}, n is 3 and the reference calls are f(2, 1), f(2, 5) and f(2, 7).
        const std::vector<double>& list = right ? y : x;
        const auto n = static_cast<Py_ssize_t>(list.size());
        std::vector<double> out(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            out[i] = kernel.function(right ? x[0] : x[i], left ? y[0] : y[i]);
        if (!appendPacked(results.get(), out)) return nullptr;
        for (int level = 0; level < levels; ++level) {
            std::vector<double> run(list.size(), 0.5);
            const auto at = static_cast<std::size_t>(level);
            // Operand order is kept in each form, the single double standing second for "left" and
            // first for "right", because swapping them would change operations such as
            // subtraction. The per-element function is passed to the loop as well.
            if (left) kernel.left[at](x.data(), y[0], run.data(), n, kernel.function);
            else if (right) kernel.right[at](x[0], y.data(), run.data(), n, kernel.function);
            else kernel.both[at](x.data(), y.data(), run.data(), n, kernel.function);
            if (!appendPacked(results.get(), run)) return nullptr;
        }
        return PyList_AsTuple(results.get());
    }
    return kv::raise(PyExc_ValueError, "no two-input loop %s", nameText);
}

bool appendName(const kv::Ref& names, const char* name, const char* type) {
    // PyList_Append takes its own reference, so the Ref drops this one in either case. If the
    // tuple can't be built, false is returned with the error pending.
    kv::Ref item = kv::Ref::steal(Py_BuildValue("(ss)", name, type));
    return item && PyList_Append(names.get(), item.get()) == 0;
}

// floatKernelNames(): (operation, "A" or "A_B") of every written-out loop.
PyObject* floatKernelNames(PyObject*, PyObject*) {
    kv::Ref names = kv::Ref::steal(PyList_New(0));
    if (!names) return nullptr;
    for (const auto& kernel : float_ops::singleKernels)
        if (!appendName(names, kernel.name, "A")) return nullptr;
    for (const auto& kernel : float_ops::pairKernels)
        if (!appendName(names, kernel.name, "A_B")) return nullptr;
    return names.release();
}

const PyMethodDef methods[] = {
    {"floatKernelRuns", kv::method<floatKernelRuns>(), METH_FASTCALL, nullptr},
    {"floatKernelNames", floatKernelNames, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Constructing this object during static initialisation adds the method table and bind to the
// shared section list, so no other code has to name this section.
Register section({"float kernels", methods, bind});

}  // namespace
}  // namespace kvtest
