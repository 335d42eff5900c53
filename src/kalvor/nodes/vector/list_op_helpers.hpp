// Contract of kalvor.nodes.vector.list_op_helpers: conversions between vector lists and number
// lists for the add-on's Python nodes. It has Python functions only and no native exports:
//
//   combineDoubleListsToVectorList(x, y, z)  three DoubleLists of one length into a Vector3DList
//   getAxisListOfVectorList(myList, axis)    component "x", "y" or "z" of every vector, as doubles
//   vectorsFromValues(values)                (v, v, v) for every v of a DoubleList
//
// Doubles are narrowed to float (round to nearest) when stored in a vector; floats widen exactly.
#pragma once

namespace kalvor::list_op_helpers {

inline constexpr char kModule[] = "kalvor.nodes.vector.list_op_helpers";

}  // namespace kalvor::list_op_helpers
