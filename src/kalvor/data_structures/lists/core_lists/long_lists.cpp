// The lists of long and unsigned long.
#include "kalvor/data_structures/lists/core_lists/group.hpp"

namespace kalvor::core_lists {

template struct ClassSteps<LongListClass>;
template struct ClassSteps<ULongListClass>;

}  // namespace kalvor::core_lists
