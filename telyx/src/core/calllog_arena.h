// Storage for the texts of loaded calls: large chunks shared by many records instead of one
// block per record. Loading a million calls then costs a few dozen allocations instead of a
// million, and the texts of calls read one after the other lie side by side.
//
// Each chunk counts the records whose texts it holds. Releasing a record's texts counts one
// down and the last one frees the chunk, so records may still be released one at a time, in
// any order (a deleted or edited record simply leaves its chunk). A chunk and the records in it
// belong to one thread at a time, like the records themselves.
#pragma once

#include <cstddef>

namespace telyx {

class CallTextArena {
public:
    // textBytes: about how many bytes of texts are coming (a log's size); a small log then
    // takes a small chunk. More may come all the same.
    explicit CallTextArena(size_t textBytes = size_t(-1)) : expected_(textBytes) { }
    ~CallTextArena(); // drops the arena's own hold on its last chunk; records keep theirs
    CallTextArena(const CallTextArena&) = delete;
    CallTextArena& operator=(const CallTextArena&) = delete;

    // Room for bytes of one record's texts, counted as one more record of its chunk, which is
    // given in chunk (what the record keeps to release its texts with ReleaseArenaChunk).
    char* allocate(size_t bytes, char*& chunk);
    // Hands back the end of the room the last allocate gave: only used bytes stay taken.
    void giveBack(size_t unusedBytes);

private:
    size_t expected_;
    char* chunk_ = nullptr;
    size_t used_ = 0;
    size_t size_ = 0;
};

// Counts one record less in the chunk; the last one frees it.
void ReleaseArenaChunk(char* chunk);

} // namespace telyx
