/* Export marker and basic types shared by every family of the communications library. */
#ifndef KXCOMIO_EXPORT_H
#define KXCOMIO_EXPORT_H

#include <stddef.h>
#include <stdint.h>

#if defined(KXCOMIO_BUILD)
#define KXCOMIO_API __attribute__((visibility("default")))
#else
#define KXCOMIO_API
#endif

#endif
