/* Dialog and window helpers */
#ifndef KXWINUTL_DIALOG_H
#define KXWINUTL_DIALOG_H

#include "kxwinutl/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
