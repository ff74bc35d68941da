/* Memory calls: AllocMem, ReAllocMem, DuplicateMem, FreeMem and their 16-bit forms */
#ifndef KXWINUTL_MEMORY_H
#define KXWINUTL_MEMORY_H

#include "kxwinutl/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
