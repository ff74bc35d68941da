/* KXCOMIO: asynchronous communications and file transfer.
 *
 * Serial devices, named pipes, the null port and TCP sockets behind one port record
 * (CommPort), a background buffered input handler, modem control, CRC-16/CRC-32, and
 * ASCII, XModem, YModem, ZModem and B+ file transfer. Every call reports by its result;
 * no call shows a message. See each family header for its principles of operation. */
#ifndef KXCOMIO_H
#define KXCOMIO_H

#include "kxcomio/export.h"
#include "kxcomio/frame.h"
#include "kxcomio/crc.h"
#include "kxcomio/memory.h"
#include "kxcomio/ioctl.h"
#include "kxcomio/port.h"
#include "kxcomio/buffered.h"
#include "kxcomio/modem.h"
#include "kxcomio/telnet.h"
#include "kxcomio/xfer.h"

#endif
