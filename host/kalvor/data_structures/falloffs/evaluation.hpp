// Native contract of the outside kalvor.data_structures.falloffs.evaluation: a FalloffEvaluator
// gives the strength of one element of a list, by a pointer to the element and its index.
#pragma once
#include "kit/python.hpp"

#include <cstdint>

namespace kalvor::evaluation {

inline constexpr char kModule[] = "kalvor.data_structures.falloffs.evaluation";

struct FalloffEvaluatorObject;

struct FalloffEvaluatorTable {
    double (*evaluate)(FalloffEvaluatorObject* self, void* element, std::int64_t index);

    static constexpr const char* kSlotNames[] = {"evaluate"};
};

struct FalloffEvaluatorObject {
    PyObject_HEAD
    const FalloffEvaluatorTable* table;
    void* program;  // the evaluator's own; opaque to its users
};

}  // namespace kalvor::evaluation
