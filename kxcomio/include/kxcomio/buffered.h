/* Buffered input handler */
#ifndef KXCOMIO_BUFFERED_H
#define KXCOMIO_BUFFERED_H

#include "kxcomio/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
