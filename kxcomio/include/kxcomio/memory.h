/* Memory of the communications library.
 *
 * Principles of operation: every record and buffer of the library is a block of whole
 * 4096-byte pages mapped for it alone (no heap). The library releases its own blocks. The few
 * blocks it hands to the application (the unread input returned by CommKillBuffHandler) are
 * page mappings of exactly the length handed back with them: the application releases such a
 * block with munmap(block, length) from <sys/mman.h>. Nothing else is declared here. */
#ifndef KXCOMIO_MEMORY_H
#define KXCOMIO_MEMORY_H

#include "kxcomio/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
