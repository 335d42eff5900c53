// The 26 operations as rows, and the five input signatures that decide a node's sockets and its
// list call line. Key 14 has no operation: menu numbers of saved nodes stay what they were.
#pragma once
#include "kalvor/math/number.hpp"
#include "kalvor/nodes/number/float_ops.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace kalvor::float_ops {

// One input socket. The property text must be "useList" followed by the name, and the identifier
// must be the name in lower case; signaturesConsistent checks both while compiling.
struct Input {
    const char* name;
    const char* identifier;
    const char* property;  // the node's Boolean that makes this input a list
};

// `count` says how many entries of `inputs` are in use. With a count of 1 the second entry holds
// null texts, so loops must stop at the count.
struct InputSignature {
    const char* type;
    int count;
    std::array<Input, 2> inputs;
    const char* callLine;
};

// The inputs are shared between signatures. For example, kBase serves both "Base_Exponent" and
// "A_Base", so both types are governed by the same property, useListBase.
inline constexpr Input kA{"A", "a", "useListA"};
inline constexpr Input kB{"B", "b", "useListB"};
inline constexpr Input kBase{"Base", "base", "useListBase"};
inline constexpr Input kExponent{"Exponent", "exponent", "useListExponent"};
inline constexpr Input kStep{"Step", "step", "useListStep"};

// A signature's position here is stored in the rows and packed into the steps of nextLine. The
// call lines are indented because they stand inside the "try:" block. Their arguments are the
// identifiers of the inputs, passed by position, which is how execute_A_B can also serve base and
// exponent.
inline constexpr std::array<InputSignature, 5> kSignatures{{
    {"A", 1, {kA}, "    result = self._operation.execute_A(a)"},
    {"A_B", 2, {kA, kB}, "    result = self._operation.execute_A_B(a, b)"},
    {"Base_Exponent", 2, {kBase, kExponent}, "    result = self._operation.execute_A_B(base, exponent)"},
    {"A_Step", 2, {kA, kStep}, "    result = self._operation.execute_A_B(a, step)"},
    {"A_Base", 2, {kA, kBase}, "    result = self._operation.execute_A_B(a, base)"},
}};

// The signature index of a type text, or -1.
constexpr int findSignature(std::string_view type) {
    // The whole text is compared, so "A" does not match "A_B". The first match wins, which means a
    // repeated type text would never be reached.
    for (std::size_t i = 0; i < kSignatures.size(); ++i)
        if (type == kSignatures[i].type) return static_cast<int>(i);
    return -1;
}

// Where a row's function comes from: a function of kalvor.math.number bound by name at start-up,
// or the system math library through the wrappers below.
struct FunctionSource {
    // For a function bound by name both pointers below stay null, and this number alone says
    // whether it takes one or two values.
    int inputs;
    const char* numberName = nullptr;  // null for a library function
    SingleInputFunction* single = nullptr;
    DoubleInputFunction* pair = nullptr;
};

constexpr FunctionSource numberSingle(const char* name) { return {1, name}; }
constexpr FunctionSource numberPair(const char* name) { return {2, name}; }
// The overload is picked by the function's own type: library(sine) records one input and
// library(hypotenuse) two, so a row cannot state a wrong count for a library function.
constexpr FunctionSource library(SingleInputFunction& function) { return {1, nullptr, &function}; }
constexpr FunctionSource library(DoubleInputFunction& function) { return {2, nullptr, nullptr, &function}; }

// Library functions have no address of their own to take.
inline double sine(double a) { return std::sin(a); }
inline double cosine(double a) { return std::cos(a); }
inline double tangent(double a) { return std::tan(a); }
inline double arctangent(double a) { return std::atan(a); }
// Gives a double, while math.floor in the single-value line gives a Python int. The same holds for
// ceilingOf and math.ceil.
inline double floorOf(double a) { return std::floor(a); }
inline double ceilingOf(double a) { return std::ceil(a); }
inline double hypotenuse(double a, double b) { return std::hypot(a, b); }
// The angle of the point (A, B): the arctangent of B over A.
inline double arctangentBOverA(double a, double b) { return std::atan2(b, a); }

// `name` is the text by which operationOf finds the operation. `expression` is a whole Python line
// whose variables must be the input identifiers of the row's signature, such as base and exponent
// for kPower.
struct Row {
    long key;
    const char* name;
    const char* label;
    int signature;
    const char* expression;
    FunctionSource function;
};

// These are looked up while compiling. A text missing from kSignatures would give -1, which
// rowsConsistent turns into a compile error.
inline constexpr int kSingle = findSignature("A");
inline constexpr int kPair = findSignature("A_B");
inline constexpr int kPower = findSignature("Base_Exponent");
inline constexpr int kLogarithm = findSignature("A_Base");
inline constexpr int kSnap = findSignature("A_Step");

// The row order is shared with rowFunctions, so a row's position matters as well as its key.
// Several lines catch input that Python would refuse: Divide gives 0 when b is 0, and Arcsin
// limits 1.5 to 1 first. Power gives -512 for base -8 and exponent 3, but 0 for exponent 0.5,
// because 0.5 % 1 is not 0. Snap takes 7 with step 5 to round(1.4) * 5 = 5, and returns a
// unchanged for step 0.
inline constexpr std::array<Row, 26> kRows{{
    {0, "Add", "A + B", kPair, "result = a + b", numberPair("add")},
    {1, "Subtract", "A - B", kPair, "result = a - b", numberPair("subtract")},
    {2, "Multiply", "A * B", kPair, "result = a * b", numberPair("multiply")},
    {3, "Divide", "A / B", kPair, "result = a / b if b != 0 else 0", numberPair("divide_Save")},
    {4, "Sin", "sin A", kSingle, "result = math.sin(a)", library(sine)},
    {5, "Cos", "cos A", kSingle, "result = math.cos(a)", library(cosine)},
    {6, "Tangent", "tan A", kSingle, "result = math.tan(a)", library(tangent)},
    {7, "Arcsin", "asin A", kSingle, "result = math.asin(min(max(a, -1), 1))", numberSingle("asin_Save")},
    {8, "Arccosine", "acos A", kSingle, "result = math.acos(min(max(a, -1), 1))", numberSingle("acos_Save")},
    {9, "Arctangent", "atan A", kSingle, "result = math.atan(a)", library(arctangent)},
    {10, "Power", "A^B", kPower,
     "result = math.pow(base, exponent) if base >= 0 or exponent % 1 == 0 else 0", numberPair("power_Save")},
    {11, "Logarithm", "log A with Base", kLogarithm,
     "result = 0 if a <= 0 else math.log(a) if base <= 0 or base == 1 else math.log(a, base)",
     numberPair("logarithm_Save")},
    {12, "Minimum", "min(A, B)", kPair, "result = min(a, b)", numberPair("min")},
    {13, "Maximum", "max(A, B)", kPair, "result = max(a, b)", numberPair("max")},
    {15, "Modulo", "A mod B", kPair, "result = a % b if b != 0 else 0", numberPair("modulo_Save")},
    {16, "Absolute", "abs A", kSingle, "result = abs(a)", numberSingle("abs")},
    {17, "Floor", "floor A", kSingle, "result = math.floor(a)", library(floorOf)},
    {18, "Ceiling", "ceil A", kSingle, "result = math.ceil(a)", library(ceilingOf)},
    {19, "Square Root", "sqrt A", kSingle, "result = math.sqrt(a) if a >= 0 else 0",
     numberSingle("sqrt_Save")},
    {20, "Invert", "- A", kSingle, "result = -a", numberSingle("invert")},
    {21, "Reciprocal", "1 / A", kSingle, "result = 1 / a if a != 0 else 0", numberSingle("reciprocal_Save")},
    {22, "Snap", "snap A to Step", kSnap, "result = round(a / step) * step if step != 0 else a",
     numberPair("snap_Save")},
    {23, "Arctangent B/A", "atan2 (B / A)", kPair, "result = math.atan2(b, a)", library(arctangentBOverA)},
    {24, "Hypotenuse", "hypot A, B", kPair, "result = math.hypot(a, b)", library(hypotenuse)},
    {25, "Copy Sign", "A gets sign of B", kPair, "result = math.copysign(a, b)", numberPair("copySign")},
    {26, "Floor Division", "floor(A / B)", kPair, "result = a // b if b != 0 else 0",
     numberPair("floorDivision_Save")},
}};

// Search texts and the operation each one sets on a new node.
inline constexpr std::array<std::array<const char*, 2>, 6> kSearchItems{{
    {"Add Numbers", "Add"},
    {"Subtract Numbers", "Subtract"},
    {"Multiply Numbers", "Multiply"},
    {"Divide Numbers", "Divide"},
    {"Invert Number", "Invert"},
    {"Reciprocal Number", "Reciprocal"},
}};

namespace detail {
// Handles the letters A to Z only, which keeps it usable while compiling.
constexpr bool lowerCaseOf(std::string_view name, std::string_view identifier) {
    if (name.size() != identifier.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (c != identifier[i]) return false;
    }
    return true;
}

constexpr bool signaturesConsistent() {
    for (const InputSignature& signature : kSignatures) {
        std::string_view type = signature.type;
        // One underscore separates two parts, so "Base_Exponent" must have a count of 2 and "A" a
        // count of 1.
        std::size_t parts = 1 + static_cast<std::size_t>(std::count(type.begin(), type.end(), '_'));
        if (static_cast<std::size_t>(signature.count) != parts) return false;
        for (int i = 0; i < signature.count; ++i) {
            const Input& input = signature.inputs[i];
            // Each round takes the first part off the type text. "Base_Exponent" yields "Base",
            // loses five characters and leaves "Exponent" for the next round. With no underscore
            // left, substr takes the whole rest.
            std::string_view part = type.substr(0, type.find('_'));
            // The last part has no underscore after it, so the length to remove is capped at what
            // is left; remove_prefix must not go past the end.
            type.remove_prefix(std::min(type.size(), part.size() + 1));
            std::string_view property = input.property;
            // The prefix test comes before substr(7), where 7 is the length of "useList", so the
            // text is known to be long enough.
            if (part != input.name || !lowerCaseOf(input.name, input.identifier) ||
                !property.starts_with("useList") || property.substr(7) != input.name)
                return false;
        }
    }
    return true;
}

constexpr bool rowsConsistent() {
    // Starts below the first key, so that key 0 passes the ascending test.
    long previous = -1;
    for (const Row& row : kRows) {
        // Strictly ascending keys also rule out duplicates. The signature is tested here because
        // the next line uses it as an index.
        if (row.key <= previous || row.key == 14 || row.signature < 0) return false;
        if (row.function.inputs != kSignatures[row.signature].count) return false;
        previous = row.key;
    }
    return true;
}
}  // namespace detail

static_assert(detail::signaturesConsistent(), "inputs are named after the parts of their type");
static_assert(detail::rowsConsistent(), "keys ascend without 14; each function fits its signature");

}  // namespace kalvor::float_ops
