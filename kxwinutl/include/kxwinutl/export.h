/* Export marker and basic types shared by every family of the window utility library. */
#ifndef KXWINUTL_EXPORT_H
#define KXWINUTL_EXPORT_H

#include <stddef.h>
#include <stdint.h>

#if defined(KXWINUTL_BUILD)
#define KXWINUTL_API __attribute__((visibility("default")))
#else
#define KXWINUTL_API
#endif

#endif
