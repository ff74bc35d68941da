#include "xfer/zframe_link.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "buffered/buffered_internal.h"
#include "buffered/port_link.h"
#include "kxcomio/buffered.h"
#include "kxcomio/ioctl.h"
#include "kxcomio/port.h"
#include "xfer/frame.h"
#include "xfer/zframe_escthread.h"

namespace kxcomio::zm {
namespace {

// The handler's input ring is at most this big, so one block read always fits.
constexpr size_t kInputBlock = 16384;
constexpr uint8_t kAttentionBreak = 0xDD;
constexpr uint8_t kAttentionPause = 0xDE;
// Largest single write: the port's counts are 16-bit, and in Telnet mode the doubled copy of
// a write must fit one as well.
constexpr size_t kLargestWrite = 65535;
constexpr size_t kLargestTelnetWrite = 16384;
// Each write waits a quarter second for room (the engines' sessions set that write time-out):
// output that moves nothing for a minute belongs to a peer that stopped reading.
constexpr uint32_t kStuckOutputMs = 60000;
// Line status bits: transmit queue or transmitter not empty.
constexpr uint8_t kOutputPending = 0x03;
constexpr uint32_t kDrainPollMs = 2;

} // namespace

ZModemLink::ZModemLink(CommPort* port, uint8_t* dataBuffer, uint32_t linkTimeoutMs, bool pauseAfterHeaders)
    : port_(port), data_(dataBuffer), linkTimeoutMs_(linkTimeoutMs), pauseAfterHeaders_(pauseAfterHeaders),
      in_(new uint8_t[kInputBlock])
{
    setLineSpeed(lineSpeed_);
}

ZModemLink::~ZModemLink() { stopEscapeThread(); }

void ZModemLink::setLineSpeed(uint16_t bps)
{
    lineSpeed_ = bps ? bps : 38400;
    largeWrites_ = lineSpeed_ > kSmallWritesUpTo;
    if (largeWrites_ && !gathered_)
        gathered_.reset(new (std::nothrow) uint8_t[kLargeOutput]);
    if (!gathered_)
        largeWrites_ = false; // without the memory the handler's area serves
}

void ZModemLink::setAttention(const uint8_t* text, size_t length)
{
    attention_.fill(0);
    size_t n = 0;
    while (n < length && n < attention_.size() - 1 && text[n] != 0) {
        attention_[n] = char(text[n]);
        ++n;
    }
}

bool ZModemLink::fillInput(uint32_t timeoutMs)
{
    if (inPos_ < inLen_)
        return true;
    inPos_ = 0;
    inLen_ = buffered::readAvailableUnlessFailed(port_, {in_.get(), kInputBlock}, int32_t(XferScaled(timeoutMs))).count;
    return inLen_ > 0;
}

bool ZModemLink::broken() { return inPos_ == inLen_ && XferLinkError(port_) != 0; }

int ZModemLink::readByte(uint32_t timeoutMs)
{
    if (!fillInput(timeoutMs))
        return -1;
    return in_[inPos_++];
}

size_t ZModemLink::pending() { return (inLen_ - inPos_) + CommQBuffPending(port_); }

bool ZModemLink::waitForInput(uint32_t timeoutMs) { return fillInput(timeoutMs); }

void ZModemLink::purgeInput(bool hold)
{
    inPos_ = inLen_ = 0;
    CommPurgeInBuff2(port_, hold ? 1 : 0);
}

void ZModemLink::releaseInput() { CommReleaseInBuf(port_); }

void ZModemLink::settle()
{
    if (escapeThread_)
        escapeThread_->waitDone();
}

bool ZModemLink::ownsData(const uint8_t* p) const { return p >= data_ && p < data_ + kEscapedOffset; }

uint8_t* ZModemLink::reserveOutput(size_t n)
{
    settle();
    if (!largeWrites_) {
        // The escaped copy is built behind the sender's data (its buffer has room there) and then
        // appended to the handler's output area.
        if (escapeThread_) {
            reserved_ = data_ + kEscapedOffset;
        } else {
            spare_.resize(n);
            reserved_ = spare_.data();
        }
        return reserved_;
    }
    if (gatheredCount_ + n > kLargeOutput)
        writeGathered();
    reserved_ = gathered_.get() + gatheredCount_;
    return reserved_;
}

void ZModemLink::commitOutput(size_t used)
{
    if (largeWrites_)
        gatheredCount_ += used;
    else
        XferQueue(port_, {reserved_, used});
    reserved_ = nullptr;
}

void ZModemLink::queue(std::span<const uint8_t> bytes)
{
    settle();
    if (!largeWrites_) {
        XferQueue(port_, bytes);
        return;
    }
    while (!bytes.empty()) {
        const size_t n = std::min(bytes.size(), kLargeOutput);
        std::memcpy(reserveOutput(n), bytes.data(), n);
        commitOutput(n);
        bytes = bytes.subspan(n);
    }
}

// A write that takes nothing is a stall. A port error, the engine's stop check, or stalls
// without progress for the limit end the attempt (once the line is known to be stuck, the
// first stall does); what is left is discarded.
void ZModemLink::writeGathered()
{
    const size_t largest = port_->fTelnet ? kLargestTelnetWrite : kLargestWrite;
    size_t offset = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (offset < gatheredCount_) {
        const size_t n = std::min(gatheredCount_ - offset, largest);
        const OutputArea::WriteOutcome outcome = handlerport::write(*port_, {gathered_.get() + offset, n});
        if (outcome.taken == 0) {
            if (outcome.error != 0)
                break;
            const bool stuck = std::chrono::steady_clock::now() - lastProgress >=
                std::chrono::milliseconds(XferScaled(kStuckOutputMs));
            if (stalled_ || stuck || (stopCheck_ && stopCheck_())) {
                stalled_ = true;
                break;
            }
        } else {
            lastProgress = std::chrono::steady_clock::now();
            stalled_ = false;
        }
        offset += std::min(outcome.taken, n);
    }
    gatheredCount_ = 0;
}

void ZModemLink::flush()
{
    settle();
    if (largeWrites_)
        writeGathered();
    else
        CommFlushOutBuff(port_);
}

void ZModemLink::purgeOutput()
{
    settle();
    gatheredCount_ = 0;
    CommPurgeOutBuff(port_);
}

void ZModemLink::pause(uint32_t ms)
{
    if (!broken())
        XferSleep(ms);
}

void ZModemLink::pauseForAnswer(uint32_t ms) { fillInput(ms); }

void ZModemLink::drainOutput(uint32_t capMs)
{
    flush();
    if (port_->ulKind != PORTKIND_DEVICE)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(XferScaled(capMs));
    for (;;) {
        uint8_t status = 0;
        if (IOCtlGetLineStatus(port_->hPort, &status) != 0 || (status & kOutputPending) == 0)
            return;
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        XferSleep(kDrainPollMs);
    }
}

bool ZModemLink::startEscapeThread()
{
    if (!escapeThread_)
        escapeThread_ = std::make_unique<ZEscapeThread>(port_, data_ + kEscapedOffset);
    return escapeThread_->start();
}

void ZModemLink::stopEscapeThread()
{
    if (escapeThread_)
        escapeThread_->stop();
}

template <class Reader>
void ZModemLink::run(Reader& reader)
{
    while (!reader.done()) {
        if (inPos_ == inLen_) {
            const uint32_t wait = reader.nextTimeoutMs();
            if (!fillInput(wait)) {
                reader.timeout(wait);
                continue;
            }
        }
        inPos_ += reader.feed({in_.get() + inPos_, inLen_ - inPos_});
    }
}

// The pause lets a slow or half-duplex remote turn the line round before more is sent; it
// ends as soon as the remote's answer arrives, so fast links do not wait for nothing.
void ZModemLink::afterHeader(const ZHeader& h)
{
    flush();
    if (pauseAfterHeaders_ && h.type != ZDATA)
        pauseForAnswer(kHeaderPauseMs);
}

void ZmSendHeader(ZModemLink& link, const ZHeader& h, ZForm form)
{
    ZHeaderBytes bytes = form == ZForm::Hex ? encodeHexHeader(h) : encodeBinaryHeader16(h, link.escaper_);
    link.queue(bytes.span());
    link.afterHeader(h);
}

void ZmSendHeader32(ZModemLink& link, const ZHeader& h)
{
    link.queue(encodeBinaryHeader32(h, link.escaper_).span());
    link.afterHeader(h);
}

ZReceivedHeader ZmReceiveHeader(ZModemLink& link, bool scan)
{
    ZHeaderReader reader;
    reader.reset(scan, link.escapeAll(), link.linkTimeoutMs());
    link.run(reader);
    ZReceivedHeader got;
    got.found = reader.outcome() == ZHeaderReader::Outcome::Header;
    got.header = reader.header();
    got.crc32 = reader.crc32();
    return got;
}

// At 2400 bps and below the escaping thread escapes the data while this thread computes the
// check value. Above 2400 bps the check value comes first and there is nothing to overlap:
// handing each subpacket to another thread and waiting for it costs more than escaping it,
// so the data is escaped here (the bytes on the line are the same).
void ZmSendData(ZModemLink& link, const uint8_t* data, size_t length, uint8_t frameEnd, bool crc32)
{
    // A ZCRCG subpacket asks for no answer: it stays with the gathered output, which goes out
    // when it fills or with the next subpacket or header that ends a frame. Fewer, larger
    // writes keep fast links busy; the receiver sees no difference.
    const bool flush = frameEnd != ZCRCG;
    uint32_t check = 0;
    if (link.escapeThread_ && link.ownsData(data) && !link.largeWrites_) {
        ZEscapeJob job;
        job.data = data;
        job.length = length;
        job.escapeAll = link.escapeAll();
        link.escapeThread_->go(job);
        check = subpacketCheck({data, length}, frameEnd, crc32);
        link.escapeThread_->waitDone();
    } else {
        check = subpacketCheck({data, length}, frameEnd, crc32);
        uint8_t* escaped = link.reserveOutput(ZEscaper::maxEscapedSize(length) + 1);
        ZEscaper esc(link.escapeAll());
        link.commitOutput(escapeSubpacketBody({data, length}, esc, escaped));
    }
    link.queue(encodeSubpacketTrailer(frameEnd, check, crc32, link.escaper_).span());
    if (flush)
        link.flush();
}

ZReceivedData ZmReceiveData(ZModemLink& link, bool crc32)
{
    ZSubpacketReader reader;
    reader.reset(link.dataBuffer(), crc32, link.escapeAll(), link.linkTimeoutMs());
    link.run(reader);
    return {reader.status(), reader.count(), reader.frameEnd()};
}

int ZmReceiveAttention(const XferControl* control, ZModemLink& link, bool crc32)
{
    ZReceivedData got = ZmReceiveData(link, crc32);
    switch (got.status) {
    case kZDataGood: break;
    case kZDataTimeout:
    case kZDataCancel: return got.status;
    case kZDataTooLong: XferReport(control, XFMSG_SUBPACKET_LONG); return got.status;
    case kZDataBadCheck: XferReport(control, XFMSG_BAD_CHECK); return got.status;
    default: XferReport(control, XFMSG_SUBPACKET_GARBLED); return got.status;
    }
    link.setAttention(link.dataBuffer(), got.count);
    ZmSendHeader(link, ZHeader::withPosition(ZACK, 0), ZForm::Hex);
    return kZDataGood;
}

static void sendAttentionString(ZModemLink& link)
{
    for (const char* p = link.attention(); *p; ++p) {
        const uint8_t b = uint8_t(*p);
        if (b == kAttentionBreak) {
            CommAssertBreak(link.port(), 250);
        } else if (b == kAttentionPause)
            link.pause(1000);
        else
            CommWriteChar(link.port(), b);
    }
}

void ZmSendAttention(ZModemLink& link)
{
    link.settle();
    link.purgeInput();
    link.purgeOutput();
    sendAttentionString(link);
}

void ZmAnswer(ZModemLink& link, const ZHeader& h)
{
    link.settle();
    link.purgeInput(true);
    link.purgeOutput();
    sendAttentionString(link);
    link.queue(encodeHexHeader(h).span());
    link.flush();
    link.releaseInput();
    link.afterHeader(h);
}

} // namespace kxcomio::zm
