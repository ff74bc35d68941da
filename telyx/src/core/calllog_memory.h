// Large blocks that are filled right away (the records and text chunks of a loaded log) are
// mapped in one request instead of one page fault per page: with a million calls that is some
// thirty thousand faults less.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace telyx {

// Asks the system to map the whole pages inside the block now, writable. Only a hint: where
// the system cannot, the pages come on first use as usual.
inline void PrefaultMemory(void* block, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    constexpr uintptr_t kPage = 4096;
    const auto first = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const auto last = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kPage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

} // namespace telyx
