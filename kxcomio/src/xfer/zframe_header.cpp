#include "xfer/zframe_header.h"

#include "xfer/zframe_check.h"

namespace kxcomio::zm {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::array<uint8_t, 5> headerBody(const ZHeader& h) { return {h.type, h.data[0], h.data[1], h.data[2], h.data[3]}; }

void putHex(ZHeaderBytes& out, uint8_t b)
{
    out.bytes[out.size++] = uint8_t(kHexDigits[b >> 4]);
    out.bytes[out.size++] = uint8_t(kHexDigits[b & 15]);
}

int hexValue(uint8_t b)
{
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    return -1; // upper-case digits are refused, as anything else
}

bool isLineEnd(uint8_t b) { return (b & 0x7F) == '\r' || (b & 0x7F) == '\n'; }

ZHeaderBytes encodeBinary(const ZHeader& h, ZEscaper& esc, uint8_t format, std::span<const uint8_t> check)
{
    ZHeaderBytes out;
    out.bytes[out.size++] = kZPad;
    out.bytes[out.size++] = kZDle;
    out.bytes[out.size++] = format;
    esc.setLastSent(format);
    for (uint8_t b : headerBody(h))
        out.size += esc.escapeByte(b, &out.bytes[out.size]);
    for (uint8_t b : check)
        out.size += esc.escapeByte(b, &out.bytes[out.size]);
    return out;
}

} // namespace

uint16_t headerCrc16(const ZHeader& h) { return zmCrc16(headerBody(h)); }

uint32_t headerCrc32(const ZHeader& h) { return ~zmCrc32Register(headerBody(h)); }

int checkHeader(const ZHeader& h, bool crc32)
{
    if (crc32) {
        uint32_t c = headerCrc32(h);
        uint32_t got =
            uint32_t(h.check[0]) | uint32_t(h.check[1]) << 8 | uint32_t(h.check[2]) << 16 | uint32_t(h.check[3]) << 24;
        return c == got ? 0 : 1;
    }
    uint16_t c = headerCrc16(h);
    uint16_t got = uint16_t(h.check[0] << 8 | h.check[1]);
    return c == got ? 0 : 1;
}

ZHeaderBytes encodeHexHeader(const ZHeader& h)
{
    ZHeaderBytes out;
    for (uint8_t b : {kZPad, kZPad, kZDle, kFormatHex})
        out.bytes[out.size++] = b;
    for (uint8_t b : headerBody(h))
        putHex(out, b);
    uint16_t crc = headerCrc16(h);
    putHex(out, uint8_t(crc >> 8));
    putHex(out, uint8_t(crc));
    out.bytes[out.size++] = '\r';
    out.bytes[out.size++] = '\n';
    if (h.type != ZACK && h.type != ZFIN)
        out.bytes[out.size++] = kXon;
    return out;
}

ZHeaderBytes encodeBinaryHeader16(const ZHeader& h, ZEscaper& esc)
{
    uint16_t crc = headerCrc16(h);
    const uint8_t check[2] = {uint8_t(crc >> 8), uint8_t(crc)};
    return encodeBinary(h, esc, kFormatBin16, check);
}

ZHeaderBytes encodeBinaryHeader32(const ZHeader& h, ZEscaper& esc)
{
    uint32_t crc = headerCrc32(h);
    const uint8_t check[4] = {uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)};
    return encodeBinary(h, esc, kFormatBin32, check);
}

void ZHeaderReader::reset(bool scan, bool escapeAll, uint32_t linkTimeoutMs)
{
    scan_ = scan;
    escapeAll_ = escapeAll;
    linkTimeoutMs_ = linkTimeoutMs;
    state_ = scan ? State::Scan : State::AfterPad;
    outcome_ = Outcome::Pending;
    garbage_ = cans_ = trouble_ = trailer_ = 0;
    decoder_.reset(escapeAll);
    header_ = ZHeader{};
    crc32_ = false;
    rawCount_ = rawWanted_ = 0;
    nibbles_ = 0;
}

size_t ZHeaderReader::feed(std::span<const uint8_t> in)
{
    size_t used = 0;
    while (used < in.size() && state_ != State::Done) {
        uint8_t b = in[used];
        bool taken = true;
        switch (state_) {
        case State::Scan: taken = onScan(b); break;
        case State::AfterPad: taken = onAfterPad(b); break;
        case State::Format: taken = onFormat(b); break;
        case State::Binary: taken = onBinary(b); break;
        case State::Hex: taken = onHex(b); break;
        case State::HexTrailer: taken = onHexTrailer(b); break;
        case State::Done: taken = false; break;
        }
        if (!taken)
            break;
        ++used;
    }
    return used;
}

bool ZHeaderReader::onScan(uint8_t b)
{
    if (dropPlain(b, escapeAll_))
        return true;
    if (b == kCan) {
        if (++cans_ >= 5)
            finishCancel();
        return true;
    }
    cans_ = 0;
    if (b == kZPad) {
        state_ = State::AfterPad;
        return true;
    }
    if (++garbage_ > kScanGarbageLimit)
        finish(Outcome::NoHeader);
    return true;
}

bool ZHeaderReader::onAfterPad(uint8_t b)
{
    if (dropPlain(b, escapeAll_))
        return true;
    if (b == kZPad)
        return true;
    if (b == kZDle) {
        state_ = State::Format;
        return true;
    }
    if (!scan_) {
        finish(Outcome::NoHeader);
        return true;
    }
    state_ = State::Scan;
    cans_ = 0;
    if (++garbage_ > kScanGarbageLimit)
        finish(Outcome::NoHeader);
    return true;
}

bool ZHeaderReader::onFormat(uint8_t b)
{
    if (dropPlain(b, escapeAll_))
        return true;
    header_.format = b;
    switch (b) {
    case kFormatBin16:
        state_ = State::Binary;
        rawWanted_ = 7;
        break;
    case kFormatHex:
        state_ = State::Hex;
        rawWanted_ = 7;
        break;
    case kFormatBin32:
    case kFormatBin32Rle:
        header_.format = kFormatBin32;
        crc32_ = true;
        state_ = State::Binary;
        rawWanted_ = 9;
        break;
    default: finish(Outcome::NoHeader); break;
    }
    return true;
}

bool ZHeaderReader::onBinary(uint8_t b)
{
    switch (decoder_.feed(b)) {
    case ZChar::Data: storeByte(decoder_.value()); break;
    case ZChar::Cancel: addTrouble(2); break;
    case ZChar::FrameEnd:
    case ZChar::BadEscape: finish(Outcome::NoHeader); break;
    default: break;
    }
    return true;
}

bool ZHeaderReader::onHex(uint8_t b)
{
    if (b == kCan) {
        addTrouble(2);
        return true;
    }
    if (dropPlain(b, escapeAll_))
        return true;
    int v = hexValue(b);
    if (v < 0) {
        finish(Outcome::NoHeader);
        return true;
    }
    hexByte_ = uint8_t(hexByte_ << 4 | v);
    if (++nibbles_ == 2) {
        nibbles_ = 0;
        storeByte(hexByte_);
    }
    return true;
}

// CR and LF, then XON except after ZACK and ZFIN; a byte that is none of these is left unread.
bool ZHeaderReader::onHexTrailer(uint8_t b)
{
    if (isFlowControl(b)) {
        finish(Outcome::Header);
        return true;
    }
    if (!isLineEnd(b) || trailer_ == 2) {
        finish(Outcome::Header);
        return false;
    }
    if (++trailer_ == 2 && (header_.type == ZACK || header_.type == ZFIN))
        finish(Outcome::Header);
    return true;
}

void ZHeaderReader::storeByte(uint8_t b)
{
    raw_[rawCount_++] = b;
    if (rawCount_ < rawWanted_)
        return;
    header_.type = raw_[0];
    for (int i = 0; i < 4; ++i)
        header_.data[i] = raw_[1 + i];
    for (size_t i = 5; i < rawWanted_; ++i)
        header_.check[i - 5] = raw_[i];
    if (state_ == State::Hex)
        state_ = State::HexTrailer;
    else
        finish(Outcome::Header);
}

void ZHeaderReader::addTrouble(int weight)
{
    trouble_ += weight;
    if (trouble_ >= 5)
        finishCancel();
}

void ZHeaderReader::finish(Outcome o)
{
    state_ = State::Done;
    outcome_ = o;
}

void ZHeaderReader::finishCancel()
{
    header_ = ZHeader{};
    header_.type = ZCAN;
    crc32_ = false;
    header_.check[0] = uint8_t(headerCrc16(header_) >> 8);
    header_.check[1] = uint8_t(headerCrc16(header_));
    finish(Outcome::Header);
}

void ZHeaderReader::timeout(uint32_t elapsedMs)
{
    switch (state_) {
    case State::Scan:
    case State::AfterPad:
    case State::Format: finish(Outcome::NoHeader); break;
    case State::Binary:
        decoder_.timeout(elapsedMs);
        addTrouble(1);
        break;
    case State::Hex: addTrouble(1); break;
    case State::HexTrailer: finish(Outcome::Header); break;
    case State::Done: break;
    }
}

uint32_t ZHeaderReader::nextTimeoutMs() const
{
    switch (state_) {
    case State::Scan: return kScanTimeoutMs;
    case State::AfterPad:
    case State::Format: return scan_ ? kScanTimeoutMs : linkTimeoutMs_;
    case State::HexTrailer: return kTrailerTimeoutMs;
    default: return linkTimeoutMs_;
    }
}

} // namespace kxcomio::zm
