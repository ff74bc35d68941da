// The exported memory calls of the window utility library, on the same page allocator as the
// communications library (its header is shared; each library keeps its own registry).
#include "kxwinutl/memory.h"

#include <algorithm>
#include <cstring>

#include "kxcommon/page_allocator.h"

namespace kxwinutl {
namespace {

constexpr size_t kShortLimit = 0x10000; // what the 16-bit forms may learn of a block's size

kxpages::PageAllocator& pages()
{
    // Never destroyed: blocks may be released by other static destructors at exit.
    static auto* allocator = new kxpages::PageAllocator;
    return *allocator;
}

void* resizeBlock(void* block, size_t newSize, bool shortForm)
{
    if (!block)
        return pages().allocate(newSize);
    if (newSize == 0) {
        pages().release(block);
        return nullptr;
    }
    size_t oldSize = 0;
    if (!pages().allocationSize(block, oldSize))
        return nullptr;
    if (shortForm)
        oldSize = std::min(oldSize, kShortLimit);
    if (kxpages::PageAllocator::pagesFor(oldSize) == kxpages::PageAllocator::pagesFor(newSize))
        return block;
    void* moved = pages().allocate(newSize);
    if (!moved)
        return block;
    std::memcpy(moved, block, std::min(newSize, oldSize));
    pages().release(block);
    return moved;
}

void* duplicate(const void* source, size_t size)
{
    if (!source || size == 0)
        return nullptr;
    void* copy = pages().allocate(size);
    if (copy)
        std::memcpy(copy, source, size);
    return copy;
}

} // namespace
} // namespace kxwinutl

extern "C" {

KXWINUTL_API void* AllocMem(uint32_t ulSize) { return kxwinutl::pages().allocate(ulSize); }

KXWINUTL_API void* AllocMem_s(uint16_t usSize) { return kxwinutl::pages().allocate(usSize); }

KXWINUTL_API void* ReAllocMem(void* pBlock, uint32_t ulSize) { return kxwinutl::resizeBlock(pBlock, ulSize, false); }

KXWINUTL_API void* ReAllocMem_s(void* pBlock, uint16_t usSize) { return kxwinutl::resizeBlock(pBlock, usSize, true); }

KXWINUTL_API void* DuplicateMem(const void* pSource, uint32_t ulSize) { return kxwinutl::duplicate(pSource, ulSize); }

KXWINUTL_API void* DuplicateMem_s(const void* pSource, uint16_t usSize) { return kxwinutl::duplicate(pSource, usSize); }

KXWINUTL_API uint32_t FreeMem(void* pBlock)
{
    if (!pBlock)
        return 0;
    return static_cast<uint32_t>(kxwinutl::pages().release(pBlock));
}

} // extern "C"
