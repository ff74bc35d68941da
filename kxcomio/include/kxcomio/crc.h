/* Check values (CRC-16, CRC-32), file-system query */
#ifndef KXCOMIO_CRC_H
#define KXCOMIO_CRC_H

#include "kxcomio/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
