/* Memory calls of the library */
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
