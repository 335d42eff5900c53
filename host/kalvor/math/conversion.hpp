// Native contract of the outside module kalvor.math.conversion: host math objects to and from the
// shared structs. Setters write every field or return the error marker; makers return new objects.
#pragma once
#include "kalvor/math/types.hpp"

namespace kalvor::conversion {

inline constexpr const char* kModule = "kalvor.math.conversion";

template <class Struct>
using Setter = PyObject*(Struct* target, PyObject* value);
template <class Struct>
using Maker = PyObject*(Struct* value);

}  // namespace kalvor::conversion
