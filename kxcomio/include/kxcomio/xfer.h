/* File transfer: frame, file services and protocols */
#ifndef KXCOMIO_XFER_H
#define KXCOMIO_XFER_H

#include "kxcomio/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
