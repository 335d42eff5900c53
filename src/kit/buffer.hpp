// Element buffers from the C allocator (lists free them with free()). Large ones ask the kernel for
// transparent huge pages, as NumPy does: first-touch page faults otherwise dominate bulk copies.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace kv {

inline constexpr std::size_t kHugePageThreshold = std::size_t{4} << 20;

inline void adviseHugePages(void* buffer, std::size_t bytes) {
    if (buffer == nullptr || bytes < kHugePageThreshold) return;
    constexpr std::uintptr_t page = 4096;
    auto start = (reinterpret_cast<std::uintptr_t>(buffer) + page - 1) & ~(page - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(buffer) + bytes) & ~(page - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // a hint only
}

// Never a zero-byte request, so null always means failure.
inline void* allocateBuffer(std::size_t bytes) {
    void* buffer = std::malloc(bytes == 0 ? 1 : bytes);
    adviseHugePages(buffer, bytes);
    return buffer;
}

inline void* reallocateBuffer(void* buffer, std::size_t bytes) {
    void* moved = std::realloc(buffer, bytes == 0 ? 1 : bytes);
    adviseHugePages(moved, bytes);
    return moved;
}

}  // namespace kv
