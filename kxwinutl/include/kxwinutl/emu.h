/* Terminal emulation engine and keyboard translation */
#ifndef KXWINUTL_EMU_H
#define KXWINUTL_EMU_H

#include "kxwinutl/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
