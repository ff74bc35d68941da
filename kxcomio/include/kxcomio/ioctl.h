/* Device I/O controls of the asynchronous serial driver */
#ifndef KXCOMIO_IOCTL_H
#define KXCOMIO_IOCTL_H

#include "kxcomio/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
