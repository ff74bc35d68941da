#include "xfer/zframe_subpacket.h"

#include <algorithm>
#include <cstring>

#include "xfer/zframe_check.h"
#include "xfer/zframe_scan.h"

namespace kxcomio::zm {

uint32_t subpacketCheck(std::span<const uint8_t> data, uint8_t frameEnd, bool crc32)
{
    if (crc32)
        return ~zmCrc32Register(data, frameEnd);
    return zmCrc16(data, frameEnd);
}

size_t escapeSubpacketBody(std::span<const uint8_t> data, ZEscaper& esc, uint8_t* out)
{
    esc.setLastSent(0);
    size_t n = esc.escape(data, out);
    out[n++] = kZDle;
    return n;
}

ZHeaderBytes encodeSubpacketTrailer(uint8_t frameEnd, uint32_t check, bool crc32, ZEscaper& esc)
{
    ZHeaderBytes out;
    out.bytes[out.size++] = frameEnd;
    esc.setLastSent(frameEnd);
    if (crc32) {
        for (int i = 0; i < 4; ++i)
            out.size += esc.escapeByte(uint8_t(check >> (8 * i)), &out.bytes[out.size]);
    } else {
        out.size += esc.escapeByte(uint8_t(check >> 8), &out.bytes[out.size]);
        out.size += esc.escapeByte(uint8_t(check), &out.bytes[out.size]);
    }
    if (frameEnd == ZCRCW)
        out.bytes[out.size++] = kXon;
    return out;
}

void ZSubpacketReader::reset(uint8_t* buffer, bool crc32, bool escapeAll, uint32_t linkTimeoutMs)
{
    state_ = State::Data;
    status_ = kZDataGood;
    buffer_ = buffer;
    count_ = 0;
    crc32_ = crc32;
    linkTimeoutMs_ = linkTimeoutMs;
    decoder_.reset(escapeAll);
    frameEnd_ = 0;
    checkCount_ = 0;
    trouble_ = 0;
}

size_t ZSubpacketReader::feed(std::span<const uint8_t> in)
{
    size_t used = 0;
    while (used < in.size() && state_ != State::Done) {
        switch (state_) {
        case State::Data: used += feedData(in.subspan(used)); break;
        case State::Check: onCheckChar(decoder_.feed(in[used++])); break;
        case State::Xon:
            if (isFlowControl(in[used]))
                ++used;
            finish(kZDataGood);
            break;
        case State::Done: break;
        }
    }
    return used;
}

// Runs of bytes that stand for themselves are found by the scan and copied whole (never more
// than the subpacket can still take, plus one to tell that it is too long); everything else
// goes through the escape decoder.
size_t ZSubpacketReader::feedData(std::span<const uint8_t> in)
{
    const ZScanSet set = decoder_.escapeAll() ? ZScanSet::Control : ZScanSet::Special;
    size_t i = 0;
    const size_t n = in.size();
    while (i < n && state_ == State::Data) {
        if (!decoder_.afterZdle()) {
            const size_t room = kMaxSubpacket - count_;
            const size_t run = plainRunLength(in.subspan(i, std::min(n - i, room + 1)), set);
            if (run > room) {
                std::memcpy(buffer_ + count_, in.data() + i, room);
                count_ += room;
                finish(kZDataTooLong);
                return i + room + 1;
            }
            if (run > 0) {
                std::memcpy(buffer_ + count_, in.data() + i, run);
                count_ += run;
                i += run;
                continue;
            }
        }
        onDataChar(decoder_.feed(in[i++]));
    }
    return i;
}

void ZSubpacketReader::onDataChar(ZChar c)
{
    switch (c) {
    case ZChar::Data:
        if (count_ == kMaxSubpacket) {
            finish(kZDataTooLong);
            return;
        }
        buffer_[count_++] = decoder_.value();
        break;
    case ZChar::FrameEnd:
        frameEnd_ = decoder_.value();
        state_ = State::Check;
        break;
    case ZChar::Cancel: onTrouble(2); break;
    case ZChar::TimeoutAfterZdle: onTrouble(1); break;
    case ZChar::BadEscape:
    case ZChar::Timeout: finish(kZDataTimeout); break;
    case ZChar::None: break;
    }
}

void ZSubpacketReader::onCheckChar(ZChar c)
{
    switch (c) {
    case ZChar::Data:
        check_[checkCount_++] = decoder_.value();
        if (checkCount_ == (crc32_ ? 4u : 2u))
            checkComplete();
        break;
    case ZChar::Cancel: onTrouble(2); break;
    case ZChar::TimeoutAfterZdle: onTrouble(1); break;
    case ZChar::FrameEnd:
    case ZChar::BadEscape:
    case ZChar::Timeout: finish(kZDataTimeout); break;
    case ZChar::None: break;
    }
}

void ZSubpacketReader::onTrouble(int weight)
{
    trouble_ += weight;
    if (trouble_ > 4)
        finish(kZDataCancel);
}

void ZSubpacketReader::checkComplete()
{
    uint32_t want = subpacketCheck({buffer_, count_}, frameEnd_, crc32_);
    uint32_t got = crc32_
        ? uint32_t(check_[0]) | uint32_t(check_[1]) << 8 | uint32_t(check_[2]) << 16 | uint32_t(check_[3]) << 24
        : uint32_t(check_[0]) << 8 | check_[1];
    if (want != got) {
        finish(kZDataBadCheck);
        return;
    }
    if (frameEnd_ == ZCRCW)
        state_ = State::Xon;
    else
        finish(kZDataGood);
}

void ZSubpacketReader::finish(int status)
{
    status_ = status;
    state_ = State::Done;
}

void ZSubpacketReader::timeout(uint32_t elapsedMs)
{
    switch (state_) {
    case State::Data: onDataChar(decoder_.timeout(elapsedMs)); break;
    case State::Check: onCheckChar(decoder_.timeout(elapsedMs)); break;
    case State::Xon: finish(kZDataGood); break;
    case State::Done: break;
    }
}

uint32_t ZSubpacketReader::nextTimeoutMs() const { return state_ == State::Xon ? kXonWaitMs : linkTimeoutMs_; }

} // namespace kxcomio::zm
