// Room for a number of items that Python claims (a __len__ or __length_hint__ answer): the claim
// may lie, so only a cheap part of it is reserved and the container grows as items really arrive.
#pragma once
#include "kit/python.hpp"

#include <algorithm>
#include <cstddef>

namespace kv {

inline constexpr Py_ssize_t kCheapReservation = 1024;

template <class Container>
void reserveClaimed(Container& container, Py_ssize_t claimed) {
    if (claimed > 0) container.reserve(static_cast<std::size_t>(std::min(claimed, kCheapReservation)));
}

}  // namespace kv
