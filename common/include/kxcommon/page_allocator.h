// A page allocator standing in for the old platform's DosAllocMem family: every block is its
// own anonymous mapping of whole 4096-byte pages, committed, readable and writable, and a
// registry remembers each block's size so that it can be queried and released without a
// header in the block. Each library keeps its own instance; the class is header-only so that
// both libraries compile the same code without linking each other.
#pragma once

#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace kxpages {

class PageAllocator {
public:
    static constexpr size_t kPageSize = 4096;

    static constexpr size_t pagesFor(size_t bytes) { return (bytes + kPageSize - 1) / kPageSize; }

    // A new block of at least `bytes` bytes, all zero; null for 0 bytes or when refused.
    void* allocate(size_t bytes)
    {
        if (bytes == 0 || bytes > SIZE_MAX - kPageSize)
            return nullptr;
        const size_t length = pagesFor(bytes) * kPageSize;
        void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            return nullptr;
        std::lock_guard lock(mutex_);
        sizes_[block] = length;
        return block;
    }

    // The size of the block's allocation (whole pages); false for a pointer this allocator
    // did not hand out.
    bool allocationSize(const void* block, size_t& bytes) const
    {
        std::lock_guard lock(mutex_);
        const auto found = sizes_.find(block);
        if (found == sizes_.end())
            return false;
        bytes = found->second;
        return true;
    }

    // 0, or EINVAL for a pointer this allocator did not hand out (nothing is touched then).
    int release(void* block)
    {
        size_t length = 0;
        {
            std::lock_guard lock(mutex_);
            const auto found = sizes_.find(block);
            if (found == sizes_.end())
                return EINVAL;
            length = found->second;
            sizes_.erase(found);
        }
        return munmap(block, length) == 0 ? 0 : errno;
    }

    // Stops tracking a block that now belongs to the application, which unmaps it itself.
    bool handOver(void* block)
    {
        std::lock_guard lock(mutex_);
        return sizes_.erase(block) == 1;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<const void*, size_t> sizes_;
};

} // namespace kxpages
