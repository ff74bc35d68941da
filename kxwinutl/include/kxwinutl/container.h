/* Container details-view helpers */
#ifndef KXWINUTL_CONTAINER_H
#define KXWINUTL_CONTAINER_H

#include "kxwinutl/export.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
