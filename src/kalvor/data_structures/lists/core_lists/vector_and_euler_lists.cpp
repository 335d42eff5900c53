// The vector and Euler angle lists.
#include "kalvor/data_structures/lists/core_lists/group.hpp"

namespace kalvor::core_lists {

template struct ClassSteps<Vector3DListClass>;
template struct ClassSteps<EulerListClass>;

}  // namespace kalvor::core_lists
