/* Memory calls: AllocMem, ReAllocMem, DuplicateMem, FreeMem and their 16-bit forms.
 *
 * Principles of operation: each block is a mapping of whole 4096-byte pages of committed,
 * zero-filled, readable and writable memory taken from the page allocator (not from a heap),
 * at least as large as asked. A block's size is its allocation's size. Blocks are released
 * with FreeMem only. The calls may be used from any thread. The _s forms take 16-bit sizes. */
#ifndef KXWINUTL_MEMORY_H
#define KXWINUTL_MEMORY_H

#include "kxwinutl/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new block of at least ulSize bytes; null when the size is 0 or no memory is left. */
KXWINUTL_API void* AllocMem(uint32_t ulSize);
KXWINUTL_API void* AllocMem_s(uint16_t usSize);

/* Resizes a block. A null block is allocated anew; a size of 0 releases the block and gives
 * null. When the block's allocation and the new size need the same number of pages the same
 * block comes back; otherwise a new block with the first min(new, old) bytes, the old one
 * released. Null (block untouched) when the block is not one of ours; the old block,
 * unchanged, when no new block can be had. */
KXWINUTL_API void* ReAllocMem(void* pBlock, uint32_t ulSize);
KXWINUTL_API void* ReAllocMem_s(void* pBlock, uint16_t usSize);

/* A new block holding a copy of the first ulSize bytes of pSource; null for a null source,
 * a size of 0 or no memory. */
KXWINUTL_API void* DuplicateMem(const void* pSource, uint32_t ulSize);
KXWINUTL_API void* DuplicateMem_s(const void* pSource, uint16_t usSize);

/* Releases a block: 0 for a null block or on success, else the system's code (EINVAL for a
 * pointer that is not a block of this library). */
KXWINUTL_API uint32_t FreeMem(void* pBlock);

#ifdef __cplusplus
}
#endif

#endif
