// The 16-bit integer lists.
#include "kalvor/data_structures/lists/core_lists/group.hpp"

namespace kalvor::core_lists {

template struct ClassSteps<ShortListClass>;
template struct ClassSteps<UShortListClass>;

}  // namespace kalvor::core_lists
