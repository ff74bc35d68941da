/* Library frame: version, error words, the port record and status codes */
#ifndef KXCOMIO_FRAME_H
#define KXCOMIO_FRAME_H

#include "kxcomio/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
