// Memory calls of the communications library on its own page allocator.
#include "memory/xalloc.h"

#include <algorithm>
#include <cstring>

#include "kxcommon/page_allocator.h"

namespace kxcomio::memory {
namespace {

kxpages::PageAllocator& pages()
{
    // Never destroyed: a handler thread may still release blocks while the process exits.
    static auto* allocator = new kxpages::PageAllocator;
    return *allocator;
}

} // namespace

void* allocate(uint16_t size) { return pages().allocate(size); }

void* allocateZeroed(uint16_t count, uint16_t elementSize)
{
    const uint32_t total = uint32_t{count} * elementSize;
    if (total > 0xFFFF)
        return nullptr;
    return pages().allocate(total); // fresh anonymous pages are zero
}

char* copyString(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text) + 1;
    if (length > 0xFFFF)
        return nullptr;
    auto* copy = static_cast<char*>(pages().allocate(length));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

void* resize(void* block, uint16_t newSize)
{
    if (!block)
        return allocate(newSize);
    size_t oldSize = 0;
    if (!pages().allocationSize(block, oldSize))
        return nullptr;
    if (kxpages::PageAllocator::pagesFor(newSize) == kxpages::PageAllocator::pagesFor(oldSize))
        return block;
    void* moved = pages().allocate(newSize);
    if (!moved)
        return block;
    std::memcpy(moved, block, std::min<size_t>(newSize, oldSize));
    pages().release(block);
    return moved;
}

void release(void* block)
{
    if (block)
        pages().release(block);
}

void handOver(void* block)
{
    if (block)
        pages().handOver(block);
}

uint32_t allocationSize(const void* block)
{
    size_t size = 0;
    if (!block || !pages().allocationSize(block, size))
        return 0;
    return static_cast<uint32_t>(size);
}

} // namespace kxcomio::memory
