#include "core/calllog_arena.h"

#include "core/calllog_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace telyx {

namespace {

// A megabyte holds the texts of some twenty thousand typical calls.
constexpr size_t kChunkBytes = size_t{1} << 20;

// At the start of every chunk; the texts follow.
struct alignas(16) ChunkHeader {
    size_t holders; // records with texts here, plus one while an arena fills the chunk
};

ChunkHeader* headerOf(char* chunk) { return reinterpret_cast<ChunkHeader*>(chunk); }

void releaseHold(char* chunk)
{
    if (chunk && --headerOf(chunk)->holders == 0)
        std::free(chunk);
}

} // namespace

CallTextArena::~CallTextArena() { releaseHold(chunk_); }

char* CallTextArena::allocate(size_t bytes, char*& chunk)
{
    if (!chunk_ || size_ - used_ < bytes) {
        // A text larger than a chunk (a note of megabytes) gets a chunk of its own size.
        const size_t room = std::max(std::min(kChunkBytes - sizeof(ChunkHeader), expected_), bytes);
        const size_t size = sizeof(ChunkHeader) + room;
        char* fresh = static_cast<char*>(std::malloc(size));
        if (!fresh)
            throw std::bad_alloc();
        PrefaultMemory(fresh, size);
        new (fresh) ChunkHeader{1};
        releaseHold(chunk_);
        chunk_ = fresh;
        used_ = sizeof(ChunkHeader);
        size_ = size;
    }
    ++headerOf(chunk_)->holders;
    chunk = chunk_;
    char* room = chunk_ + used_;
    used_ += bytes;
    return room;
}

void CallTextArena::giveBack(size_t unusedBytes) { used_ -= unusedBytes; }

void ReleaseArenaChunk(char* chunk) { releaseHold(chunk); }

} // namespace telyx
