/* KXTCPIP, the socket service of the communications library. */
#ifndef KXTCPIP_H
#define KXTCPIP_H

#include "kxtcpip/socket.h"

#endif
