// The edge indices list.
#include "kalvor/data_structures/lists/core_lists/group.hpp"

namespace kalvor::core_lists {

template struct ClassSteps<EdgeIndicesListClass>;

}  // namespace kalvor::core_lists
