#include "record_block.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace kxwinutl {

namespace {

// The block's count of records not yet freed, at its start; then the slots.
struct BlockHeader {
    size_t live;
};

// Before each record: its block. Padded so that records keep the alignment of malloc.
struct alignas(alignof(std::max_align_t)) RecordPrefix {
    BlockHeader* block;
};

constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kHeaderSize = (sizeof(BlockHeader) + kAlign - 1) / kAlign * kAlign;

RecordPrefix* prefixOf(PMINIRECORDCORE record)
{
    return reinterpret_cast<RecordPrefix*>(reinterpret_cast<char*>(record) - sizeof(RecordPrefix));
}

} // namespace

PMINIRECORDCORE AllocRecordBlock(size_t recordSize, uint32_t count)
{
    if (count == 0 || recordSize > std::numeric_limits<size_t>::max() / 2)
        return nullptr;
    const size_t slot = sizeof(RecordPrefix) + (recordSize + kAlign - 1) / kAlign * kAlign;
    if (slot > (std::numeric_limits<size_t>::max() - kHeaderSize) / count)
        return nullptr;
    char* memory = static_cast<char*>(std::calloc(1, kHeaderSize + slot * count));
    if (!memory)
        return nullptr;
    auto* block = new (memory) BlockHeader{count};
    PMINIRECORDCORE first = nullptr;
    PMINIRECORDCORE* link = &first;
    char* at = memory + kHeaderSize;
    for (uint32_t i = 0; i < count; ++i, at += slot) {
        new (at) RecordPrefix{block};
        auto* r = reinterpret_cast<PMINIRECORDCORE>(at + sizeof(RecordPrefix));
        *link = r;
        link = &r->preccNextRecord;
    }
    return first;
}

void FreeBlockRecord(PMINIRECORDCORE record)
{
    if (!record)
        return;
    BlockHeader* block = prefixOf(record)->block;
    if (--block->live == 0)
        std::free(block);
}

} // namespace kxwinutl
