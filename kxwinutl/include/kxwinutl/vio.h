/* Character-cell presentation spaces (VIO calls) */
#ifndef KXWINUTL_VIO_H
#define KXWINUTL_VIO_H

#include "kxwinutl/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
