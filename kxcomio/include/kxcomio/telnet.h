/* Socket transport and Telnet negotiation */
#ifndef KXCOMIO_TELNET_H
#define KXCOMIO_TELNET_H

#include "kxcomio/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
