// The scans as compiled for the baseline instruction set.
#include "core_lists_scans.hpp"

namespace kvtest::typed_lists {

template struct ScansAt<kv::VectorIsa::baseline>;

}  // namespace kvtest::typed_lists
