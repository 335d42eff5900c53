// The lists of long long and unsigned long long.
#include "kalvor/data_structures/lists/core_lists/group.hpp"

namespace kalvor::core_lists {

template struct ClassSteps<LongLongListClass>;
template struct ClassSteps<ULongLongListClass>;

}  // namespace kalvor::core_lists
