// The floating-point lists.
#include "kalvor/data_structures/lists/core_lists/group.hpp"

namespace kalvor::core_lists {

template struct ClassSteps<FloatListClass>;
template struct ClassSteps<DoubleListClass>;

}  // namespace kalvor::core_lists
