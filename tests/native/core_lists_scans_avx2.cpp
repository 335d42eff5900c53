// The scans as compiled for AVX2.
#include "core_lists_scans.hpp"

namespace kvtest::typed_lists {

template struct ScansAt<kv::VectorIsa::avx2>;

}  // namespace kvtest::typed_lists
