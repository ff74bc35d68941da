/* Port open, close, settings, state stack, reading, writing and line signals */
#ifndef KXCOMIO_PORT_H
#define KXCOMIO_PORT_H

#include "kxcomio/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
