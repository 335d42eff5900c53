// Native operations answer None or the error marker; callers that only need to know which.
#pragma once
#include "kit/kit.hpp"

namespace kalvor::core_lists {

// Takes over the result and tells whether it was a success.
inline bool succeeded(PyObject* result) { return static_cast<bool>(kv::Ref::steal(result)); }

// The same as the 0 / -1 that the interpreter's assignment slots return.
inline int statusOf(PyObject* result) { return succeeded(result) ? 0 : -1; }

}  // namespace kalvor::core_lists
