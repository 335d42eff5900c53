// The matrix and quaternion lists.
#include "kalvor/data_structures/lists/core_lists/group.hpp"

namespace kalvor::core_lists {

template struct ClassSteps<Matrix4x4ListClass>;
template struct ClassSteps<QuaternionListClass>;

}  // namespace kalvor::core_lists
