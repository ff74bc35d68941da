// The ZModem sender: a loop over states, one function per state (the table of what each
// sends and awaits is at the top of zmodem_send.cpp).
//
//   Start        purge input, "rz" CR, hex ZRQINIT
//   WaitReceiver wait for ZRINIT (capabilities), answer ZCHALLENGE; every fifth miss: Start
//   SendFile     ZFILE header and its name/information subpacket
//   WaitAnswer   ZRPOS (resume point), ZSKIP, ZCRC, ZNAK (send ZFILE again)
//   Data         ZDATA header, then subpackets: ZCRCG while streaming, ZCRCW when the
//                receiver cannot overlap or after a repositioning, ZCRCE at the end
//   EndOfFile    ZEOF; wait for ZRINIT (next file) or ZRPOS
//   NextFile     close, open the next file that can be opened
//   Finish       ZFIN, "OO"
//   FileError, TimedOut, RemoteCancelled, Aborted, TooManyRetries: the ending states
#pragma once

#include <cstdint>

#include "kxcomio/xfer.h"

namespace kxcomio::zm {

uint16_t runZModemSender(CommPort* port, const char* files, uint16_t options, XferControl* control);

} // namespace kxcomio::zm
