// The library's memory calls: every record and buffer of the communications library comes
// from here. Sizes are 16-bit; failure is a null result, which callers turn into status 8.
#pragma once

#include <cstdint>

namespace kxcomio::memory {

void* allocate(uint16_t size);
// count * elementSize bytes, all zero; null when the product exceeds 65535 or is 0.
void* allocateZeroed(uint16_t count, uint16_t elementSize);
// A new block with a copy of the zero-terminated text; null for a null text.
char* copyString(const char* text);
// Same block when the new size needs as many 4096-byte pages as the block has; otherwise a new
// block holding the first min(new, old) bytes (the old one released). Null when the block is
// unknown; the old block, unchanged, when a new one cannot be had. A null block is allocated.
void* resize(void* block, uint16_t newSize);
void release(void* block);
// Passes a block to the application, which releases it with munmap(block, its length).
void handOver(void* block);
// Size of a block's allocation in bytes (whole pages); 0 for an unknown block.
uint32_t allocationSize(const void* block);

} // namespace kxcomio::memory
