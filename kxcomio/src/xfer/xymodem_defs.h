// Block sizes, waits and limits shared by the XModem and YModem engines. The control
// characters are the transfer frame's (frame.h).
#pragma once

#include "kxcomio/port.h"
#include "xfer/frame.h"

#include <cstdint>

namespace kxcomio::xymodem {

constexpr uint16_t kSmallBlock = 128;
constexpr uint16_t kLargeBlock = 1024;
// In 1K mode a read of this many bytes or fewer ends the 1K blocks of a file.
constexpr uint16_t kSwitchToSmall = 896;

// One wait for the receiver's start or request character.
constexpr uint32_t kStartTimeoutMs = 6000;
// One wait for the answer to a block or to EOT (and the receiver's wait for a block).
constexpr uint32_t kAnswerTimeoutMs = 10000;
// The sender's wait for an answer once a wait for the same block has run out. A receiver
// that lost the block asks again on a cycle of its own: lrzsz waits 10 s, then reads until
// the line has been quiet for 1 s, then writes its request and discards its input. A
// resend 10 s after that request lands in the quiet-reading and is eaten, and the next one
// again, in lockstep; a resend 3 s after the last character heard lands while the receiver
// is waiting for it.
constexpr uint32_t kRetryAnswerTimeoutMs = 3000;
// Sends of one block, bad answers to it, or tries of the start: the twelfth ends it.
constexpr int kMaxRetries = 12;

// A read that came back empty because the line has gone (hung up, connection closed): no
// further wait can bring anything, so the engines end with that reason.
inline bool lineGone(CommPort* port, uint16_t readResult)
{
    return readResult == kXferNoChar && XferLinkError(port) != 0;
}

// Bits per second of the port, 0 when it has none (a socket, a pipe).
inline uint32_t lineSpeed(CommPort* port)
{
    uint32_t rate = 0;
    if (CommQueryBaud(port, &rate) != 0)
        return 0;
    return rate;
}

// The wait for the answer to a block of `size` bytes, counted from when the block has left
// the port: the sender sends a block again when this wait runs out, and on a slow line a
// block can take longer than the time-out to go out (1K at 300 bps: 34 s); a second copy
// queued behind the first would bring two answers for one block.
inline uint32_t answerWaitMs(uint32_t bitsPerSecond, uint16_t size, bool afterTimeOut)
{
    constexpr uint32_t kBitsPerByte = 10; // start, eight data bits, stop
    constexpr uint32_t kFraming = 5;      // header, number, complement, two check bytes
    uint32_t wait = afterTimeOut ? kRetryAnswerTimeoutMs : kAnswerTimeoutMs;
    if (bitsPerSecond == 0)
        return wait;
    uint64_t bits = static_cast<uint64_t>(size + kFraming) * kBitsPerByte * 1000u;
    return wait + static_cast<uint32_t>(bits / bitsPerSecond);
}

} // namespace kxcomio::xymodem
