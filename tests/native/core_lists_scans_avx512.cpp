// The scans as compiled for AVX-512.
#include "core_lists_scans.hpp"

namespace kvtest::typed_lists {

template struct ScansAt<kv::VectorIsa::avx512>;

}  // namespace kvtest::typed_lists
