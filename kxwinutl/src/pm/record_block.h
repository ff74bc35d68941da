// Memory for container records. Records allocated together share one block: a million
// records cost one allocation (and one release) instead of a million. Each record is
// preceded by a pointer to its block, and the block is released when the last of its records
// is freed. Internal to the library; used from the GUI thread only, like the container.
#ifndef KXWINUTL_PM_RECORD_BLOCK_H
#define KXWINUTL_PM_RECORD_BLOCK_H

#include "kxwinutl/container.h"

#include <cstddef>
#include <cstdint>

namespace kxwinutl {

// `count` zero-filled records of `recordSize` bytes each, chained through preccNextRecord in
// the order they lie in memory; null when count is 0, the size overflows or memory is short.
PMINIRECORDCORE AllocRecordBlock(size_t recordSize, uint32_t count);

// Frees one record of a block; the block goes with its last record. Null is ignored.
void FreeBlockRecord(PMINIRECORDCORE record);

} // namespace kxwinutl

#endif
