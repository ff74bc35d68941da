/* Export marker of the socket service. */
#ifndef KXTCPIP_EXPORT_H
#define KXTCPIP_EXPORT_H

#include <stdint.h>

#if defined(KXTCPIP_BUILD)
#define KXTCPIP_API __attribute__((visibility("default")))
#else
#define KXTCPIP_API
#endif

#endif
