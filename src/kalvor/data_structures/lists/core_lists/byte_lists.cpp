// The 8-bit lists, signed, unsigned and boolean.
#include "kalvor/data_structures/lists/core_lists/group.hpp"

namespace kalvor::core_lists {

template struct ClassSteps<CharListClass>;
template struct ClassSteps<UCharListClass>;
template struct ClassSteps<BooleanListClass>;

}  // namespace kalvor::core_lists
