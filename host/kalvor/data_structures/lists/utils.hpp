// Native contract of the outside module kalvor.data_structures.lists.utils: the slice arithmetic the
// typed lists share, independent of the element type. Element buffers come from malloc and are owned
// by whoever receives them; they are released with free.
#pragma once
#include "kit/python.hpp"

namespace kalvor::utils {

inline constexpr char kModule[] = "kalvor.data_structures.lists.utils";

// How many positions range(start, stop, step) yields; never negative and never fails (0 for a zero
// step, saturated where the count would not fit).
using PredictSliceLength = Py_ssize_t(Py_ssize_t start, Py_ssize_t stop, Py_ssize_t step);

// Copies the elements that sliceObject selects from the first `length` elements of `array` into a new
// malloc'd buffer (never null on success, even when empty) and stores it and its element count.
// Returns None, or the error marker with the places left untouched.
using GetValuesInSlice = PyObject*(void* array, Py_ssize_t length, int elementSize, void** newArray,
                                   Py_ssize_t* newLength, PyObject* sliceObject);

// Removes the elements at range(start, stop, step) from a buffer of arrayLength bytes in place,
// closing the gaps in order. Returns the number removed as an int, or the error marker (ValueError
// when the slice does not lie inside the buffer, which is then unchanged).
using RemoveValuesInSlice = PyObject*(char* array, Py_ssize_t arrayLength, Py_ssize_t elementSize,
                                      Py_ssize_t start, Py_ssize_t stop, Py_ssize_t step);

}  // namespace kalvor::utils
