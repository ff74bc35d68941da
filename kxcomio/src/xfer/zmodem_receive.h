// The ZModem receiver: a loop over states, one function per state (the table of what each
// sends and awaits is at the top of zmodem_receive.cpp).
//
//   Init       hex ZRINIT (full duplex, overlapped I/O, CRC-32)
//   FirstWait  one header per turn: ZRQINIT, ZFILE, ZSINIT (escaping, attention string), ZFIN
//   WaitFile   between files: ZFILE, ZFIN, ZSINIT; ZCOMMAND is answered ZCOMPL and never run
//   FileInfo   the ZFILE subpacket: name made safe, exists answer (skip/overwrite/resume;
//              a resume only from a partial file the sender confirms by ZCRC)
//   WaitData   ZDATA at our position, ZEOF at our position, ZFIN; else ZRPOS again
//   Data       subpackets; ZACK after ZCRCQ/ZCRCW; errors reposition with ZRPOS
//   EndOfFile  cut to the bytes received, close, date, ZRINIT
//   Finish     hex ZFIN, wait for "OO"
//   TimedOut, RemoteCancelled, FileError, Aborted: the ending states
#pragma once

#include <cstdint>

#include "kxcomio/xfer.h"

namespace kxcomio::zm {

uint16_t runZModemReceiver(CommPort* port, const char* directory, XferControl* control);

} // namespace kxcomio::zm
