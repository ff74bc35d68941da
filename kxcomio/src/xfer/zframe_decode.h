// Decoding of received bytes: the character filter and the ZDLE escape decoder shared by the
// header and subpacket readers. Both work one byte at a time and keep their state in the
// record, so input may be split anywhere.
#pragma once

#include <array>
#include <cstdint>

#include "xfer/zframe_defs.h"

namespace kxcomio::zm {

// What one received byte (or a time-out) amounts to.
enum class ZChar : uint8_t {
    None,             // dropped (XON/XOFF, noise, a ZDLE waiting for its partner)
    Data,             // a data byte (value in ZDecoder::value())
    FrameEnd,         // ZDLE h/i/j/k (the letter in value())
    Cancel,           // ZDLE CAN
    BadEscape,        // ZDLE followed by a byte that stands for nothing
    TimeoutAfterZdle, // a time-out while waiting for the byte after ZDLE, below the limit
    Timeout,          // a plain time-out, or 8000 ms in all after a ZDLE
};

// Byte classes of the decoder.
enum class ZByteKind : uint8_t { Plain, Zdle, FlowControl, Control };
extern const std::array<ZByteKind, 256> kZByteKind;

inline bool isFlowControl(uint8_t b) { return (b & 0x7F) == kXon || (b & 0x7F) == kXoff; }
inline bool isControl(uint8_t b) { return (b & 0x60) == 0; }

// The plain read filter (hex headers, header lead-in): drops XON/XOFF and, when every control
// character is escaped, unescaped control characters other than ZDLE, CR and LF.
inline bool dropPlain(uint8_t b, bool escapeAll)
{
    if (isFlowControl(b))
        return true;
    if (!escapeAll || !isControl(b))
        return false;
    uint8_t low = b & 0x7F;
    return b != kZDle && low != '\r' && low != '\n';
}

class ZDecoder {
public:
    static constexpr uint32_t kZdleTimeoutTotalMs = 8000;

    void reset(bool escapeAll)
    {
        escapeAll_ = escapeAll;
        afterZdle_ = false;
        zdleWaitMs_ = 0;
    }
    bool afterZdle() const { return afterZdle_; }
    bool escapeAll() const { return escapeAll_; }
    uint8_t value() const { return value_; }

    ZChar feed(uint8_t b);
    ZChar timeout(uint32_t elapsedMs);

private:
    ZChar afterZdleByte(uint8_t b);

    bool escapeAll_ = false;
    bool afterZdle_ = false;
    uint32_t zdleWaitMs_ = 0;
    uint8_t value_ = 0;
};

} // namespace kxcomio::zm
