// The 32-bit integer lists.
#include "kalvor/data_structures/lists/core_lists/group.hpp"

namespace kalvor::core_lists {

template struct ClassSteps<IntegerListClass>;
template struct ClassSteps<UIntegerListClass>;

}  // namespace kalvor::core_lists
