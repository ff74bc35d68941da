/* Modem control */
#ifndef KXCOMIO_MODEM_H
#define KXCOMIO_MODEM_H

#include "kxcomio/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
