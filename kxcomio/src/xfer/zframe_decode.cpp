#include "xfer/zframe_decode.h"

namespace kxcomio::zm {
namespace {

constexpr std::array<ZByteKind, 256> makeKinds()
{
    std::array<ZByteKind, 256> t{};
    for (int b = 0; b < 256; ++b) {
        if (b == kZDle)
            t[b] = ZByteKind::Zdle;
        else if ((b & 0x7F) == kXon || (b & 0x7F) == kXoff)
            t[b] = ZByteKind::FlowControl;
        else if ((b & 0x60) == 0)
            t[b] = ZByteKind::Control;
        else
            t[b] = ZByteKind::Plain;
    }
    return t;
}

} // namespace

const std::array<ZByteKind, 256> kZByteKind = makeKinds();

ZChar ZDecoder::feed(uint8_t b)
{
    if (afterZdle_)
        return afterZdleByte(b);
    switch (kZByteKind[b]) {
    case ZByteKind::Plain: value_ = b; return ZChar::Data;
    case ZByteKind::Zdle:
        afterZdle_ = true;
        zdleWaitMs_ = 0;
        return ZChar::None;
    case ZByteKind::FlowControl: return ZChar::None;
    case ZByteKind::Control:
        if (escapeAll_)
            return ZChar::None; // noise: the sender escapes every control byte
        value_ = b;
        return ZChar::Data;
    }
    return ZChar::None;
}

// ZDLE h i j k: frame ends; l m: 0x7F 0xFF; CAN: cancel; a byte 0x40-0x5F or 0xC0-0xDF stands
// for itself with bit 6 flipped.
ZChar ZDecoder::afterZdleByte(uint8_t b)
{
    if (isFlowControl(b))
        return ZChar::None;
    if (b == kCan) {
        afterZdle_ = false;
        return ZChar::Cancel;
    }
    if (escapeAll_ && isControl(b))
        return ZChar::None;
    afterZdle_ = false;
    switch (b) {
    case ZCRCE:
    case ZCRCG:
    case ZCRCQ:
    case ZCRCW: value_ = b; return ZChar::FrameEnd;
    case kZRub0: value_ = 0x7F; return ZChar::Data;
    case kZRub1: value_ = 0xFF; return ZChar::Data;
    default: break;
    }
    if ((b & 0x60) == 0x40) {
        value_ = uint8_t(b ^ 0x40);
        return ZChar::Data;
    }
    value_ = b;
    return ZChar::BadEscape;
}

ZChar ZDecoder::timeout(uint32_t elapsedMs)
{
    if (!afterZdle_)
        return ZChar::Timeout;
    zdleWaitMs_ += elapsedMs;
    if (zdleWaitMs_ < kZdleTimeoutTotalMs)
        return ZChar::TimeoutAfterZdle;
    afterZdle_ = false;
    return ZChar::Timeout;
}

} // namespace kxcomio::zm
