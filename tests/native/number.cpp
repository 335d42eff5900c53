// kalvor.math.number bound by its declarations, as the float operations bind it, and each function
// callable from Python so the tables of cases go through the bound addresses.
#include "kalvor/math/number.hpp"
#include "kvtest.hpp"

#include <array>
#include <string_view>

namespace kvtest {
namespace {

namespace number = kalvor::number;

// The name serves twice: bind looks the function up by it in the number module, and lookup matches
// it against the name given from Python. The pointer stays null until bind fills it.
template <class F>
struct Entry {
    const char* name;
    F* function = nullptr;
};

std::array<Entry<number::Binary>, 12> binaries{{
    {"add"}, {"subtract"}, {"multiply"}, {"divide_Save"}, {"modulo_Save"}, {"floorDivision_Save"},
    {"power_Save"}, {"min"}, {"max"}, {"snap_Save"}, {"copySign"}, {"logarithm_Save"},
}};
std::array<Entry<number::Unary>, 6> unaries{{
    {"abs"}, {"invert"}, {"reciprocal_Save"}, {"sqrt_Save"}, {"asin_Save"}, {"acos_Save"},
}};
number::Ternary* clamp = nullptr;
const double* piHalf = nullptr;
const double* piQuarter = nullptr;

// Stops at the first name that cannot be bound, which makes the start of the module fail, so
// numberCall does not meet a half-filled table.
bool bind() {
    kv::Sibling module(number::kModule);
    for (auto& entry : binaries)
        if (!module.function(entry.name, entry.function)) return false;
    for (auto& entry : unaries)
        if (!module.function(entry.name, entry.function)) return false;
    return module.function("clamp", clamp) && module.constant("PI_HALF", piHalf) &&
           module.constant("PI_QUARTER", piQuarter);
}

// Null means that the name is not in this table. The caller then tries the next table, so a miss
// sets no exception.
template <class F, std::size_t N>
F* lookup(const std::array<Entry<F>, N>& table, std::string_view name) {
    for (const auto& entry : table)
        if (name == entry.name) return entry.function;
    return nullptr;
}

// numberCall(name, *args): the bound function of that name applied to the arguments.
PyObject* numberCall(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    if (nargs < 1) return kv::raise(PyExc_TypeError, "numberCall(name, *args)");
    const char* text = PyUnicode_AsUTF8(args[0]);
    if (text == nullptr) return nullptr;
    std::string_view name(text);
    // Three is the most that a bound function takes. Further arguments are left unconverted and
    // end at the ValueError below, since no branch accepts them.
    double v[3];
    for (Py_ssize_t i = 1; i < nargs && i <= 3; ++i)
        if (!kv::toDouble(args[i], v[i - 1])) return nullptr;
    // nargs counts the name too, so a binary call has 3: numberCall("add", 2, 5) stores 2.0 and
    // 5.0 and calls f(2.0, 5.0).
    if (auto* f = lookup(binaries, name); f != nullptr && nargs == 3) return PyFloat_FromDouble(f(v[0], v[1]));
    if (auto* f = lookup(unaries, name); f != nullptr && nargs == 2) return PyFloat_FromDouble(f(v[0]));
    if (name == "clamp" && nargs == 4) return PyFloat_FromDouble(clamp(v[0], v[1], v[2]));
    // Also reached when the name exists but the count is wrong: numberCall("add", 1) reports "no
    // function add of 1 arguments".
    return kv::raise(PyExc_ValueError, "no function %s of %zd arguments", text, nargs - 1);
}

PyObject* numberConstants(PyObject*, PyObject*) {
    return Py_BuildValue("(dd)", *piHalf, *piQuarter);
}

// Binding a published function under another declaration than its own must fail.
PyObject* bindAddAsUnary(PyObject*, PyObject*) {
    kv::Sibling module(number::kModule);
    number::Unary* wrong = nullptr;
    // The expected way out is this null return with the binding's exception; None reaches the test
    // only if the wrong declaration was accepted.
    if (!module.function("add", wrong)) return nullptr;
    Py_RETURN_NONE;
}

const PyMethodDef methods[] = {
    {"numberCall", kv::method<numberCall>(), METH_FASTCALL, nullptr},
    {"numberConstants", kv::method<numberConstants>(), METH_NOARGS, nullptr},
    {"numberBindAddAsUnary", kv::method<bindAddAsUnary>(), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

Register section({"number", methods, bind});

}  // namespace
}  // namespace kvtest
