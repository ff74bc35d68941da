// XModem send and receive, in the checksum, CRC and 1K forms.
//
// Sender:   wait for NAK / 'C' (12 tries of 6 s) -> blocks, each answered ACK / NAK / CAN
//           (10 s per answer, sent again on NAK or when the wait runs out, 12 bad answers
//           per block) -> EOT, sent again while the receiver answers NAK.
// Receiver: ask with 'C' three times, then NAK (12 tries of 6 s) -> block loop (10 s for the
//           header character, usRetries failed attempts in a row) -> EOT answered with ACK.
//           An EOT as the first answer to the request is an empty file.
#include "xfer/xmodem.h"

#include "check/check.h"
#include "xfer/files.h"
#include "xfer/frame.h"
#include "xfer/xymodem_defs.h"

#include <cstring>
#include <vector>

namespace kxcomio {

namespace {

using namespace xymodem;

constexpr uint16_t kDefaultRetries = 12;

enum class Outcome { Success, Failure };

// What ended a wait for the receiver's start character.
enum class Start { Nak, Crc, Abort, TimedOut };

Start waitForStart(CommPort* port, const XferControl* control, uint32_t* abortAnswer)
{
    for (int attempt = 0; attempt < kMaxRetries; ++attempt) {
        *abortAnswer = XferCheckAbort(control);
        if (*abortAnswer != kXferGoOn)
            return Start::Abort;
        uint16_t c = XferReadChar(port, kStartTimeoutMs);
        if (c == kNAK)
            return Start::Nak;
        if (c == kCrcRequest)
            return Start::Crc;
        if (lineGone(port, c))
            break;
    }
    return Start::TimedOut;
}

void userAbort(CommPort* port, const XferControl* control, uint32_t answer)
{
    XferReport(control, XFMSG_USER_CANCEL);
    if (answer == kXferAbortWithCancel)
        XferSendCancel(port);
}

} // namespace

void XferPutBlock(CommPort* port, uint16_t number, const uint8_t* data, uint16_t size, bool crc)
{
    uint8_t head[3] = {size == kLargeBlock ? kSTX : kSOH, static_cast<uint8_t>(number), static_cast<uint8_t>(~number)};
    XferQueue(port, head);
    XferQueue(port, std::span<const uint8_t>(data, size));
    if (crc) {
        uint16_t value = check::crc16Update(0, data, size);
        uint8_t tail[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        XferQueue(port, tail);
    } else {
        XferQueueByte(port, static_cast<uint8_t>(check::additiveChecksum(data, size)));
    }
    XferFlush(port);
}

bool XferBlockCheckMatches(const uint8_t* data, uint16_t size, const uint8_t* check, bool crc)
{
    if (crc)
        return check::crc16Update(0, data, size) == ((check[0] << 8) | check[1]);
    return static_cast<uint8_t>(check::additiveChecksum(data, size)) == check[0];
}

XferBlockBody XferReceiveBlockBody(CommPort* port, uint8_t* frame, uint16_t size, bool crc, uint32_t timeoutMs)
{
    const uint16_t wanted = static_cast<uint16_t>(size + (crc ? 4 : 3));
    if (XferReadBlock(port, frame, wanted, timeoutMs) < wanted)
        return XferBlockBody::Short;
    if (static_cast<uint8_t>(~frame[0]) != frame[1])
        return XferBlockBody::BadNumber;
    const uint8_t* data = frame + 2;
    if (!XferBlockCheckMatches(data, size, data + size, crc))
        return XferBlockBody::BadCheck;
    return XferBlockBody::Intact;
}

namespace {

// ---- sending ---------------------------------------------------------------------------

struct Sender {
    CommPort* port;
    const XferControl* control;
    const char* path;
    XferFile file;
    std::vector<uint8_t> block;
    bool large;
    bool crc = false;
    uint16_t number = 1;
    uint32_t bitsPerSecond = 0;

    // Reads the next block; false at the end of the file or on a read error (*readError).
    // Returns the block size to send.
    uint16_t readBlock(bool* readError, bool* endOfFile)
    {
        uint16_t size = large ? kLargeBlock : kSmallBlock;
        long long got = file.read(std::span<uint8_t>(block.data(), size));
        if (got < 0) {
            *readError = true;
            return 0;
        }
        if (got == 0) {
            *endOfFile = true;
            return 0;
        }
        if (large && got <= kSwitchToSmall) {
            large = false;
            if (got > kSmallBlock)
                file.seek(file.position() - static_cast<uint64_t>(got - kSmallBlock));
            got = std::min<long long>(got, kSmallBlock);
            size = kSmallBlock;
            block[kSmallBlock] = block[kSmallBlock + 1] = 0;
        }
        std::memset(block.data() + got, kSUB, size - static_cast<size_t>(got));
        return size;
    }

    Outcome run()
    {
        uint32_t abortAnswer = kXferGoOn;
        switch (waitForStart(port, control, &abortAnswer)) {
        case Start::Abort: userAbort(port, control, abortAnswer); return Outcome::Failure;
        case Start::TimedOut:
            XferReport(control, XferLinkError(port) != 0 ? XFMSG_LINE_GONE : XFMSG_SENDER_TIMEOUT);
            return Outcome::Failure;
        case Start::Nak:
            if (large) {
                // 1K blocks go only to a receiver that asks for CRC.
                XferReport(control, XFMSG_BAD_CHECK);
                return Outcome::Failure;
            }
            break;
        case Start::Crc: crc = true; break;
        }
        uint16_t flag = large ? 1 : 0;
        XferReportWord(control, crc ? XFMSG_BEGIN_XMODEM_CRC : XFMSG_BEGIN_XMODEM, flag);
        XferReport(control, XFMSG_TX_FILE, path);
        bitsPerSecond = lineSpeed(port);
        return sendBlocks();
    }

    Outcome sendBlocks()
    {
        for (;;) {
            bool readError = false;
            bool endOfFile = false;
            uint16_t size = readBlock(&readError, &endOfFile);
            if (readError) {
                XferSendCancel(port);
                XferReport(control, XFMSG_READ_ERROR, path);
                return Outcome::Failure;
            }
            if (endOfFile)
                break;
            uint32_t abortAnswer = XferCheckAbort(control);
            if (abortAnswer != kXferGoOn) {
                userAbort(port, control, abortAnswer);
                return Outcome::Failure;
            }
            Outcome outcome = sendUntilAcknowledged(size);
            if (outcome != Outcome::Success)
                return outcome;
            ++number;
        }
        return endOfFile();
    }

    // What ended the wait for the answer to a block.
    enum class Answer { Ack, Nak, TimedOut, Cancel, Abort, TooManyBad, LineGone };

    // Reads until ACK, NAK or CAN; *waitedOut shortens the waits once one has run out.
    Answer awaitAnswer(uint16_t size, int* badAnswers, bool* waitedOut)
    {
        for (;;) {
            uint16_t c = XferReadChar(port, answerWaitMs(bitsPerSecond, size, *waitedOut));
            if (c == kACK)
                return Answer::Ack;
            if (c == kNAK)
                return Answer::Nak;
            if (c == kCAN)
                return Answer::Cancel;
            if (lineGone(port, c))
                return Answer::LineGone;
            if (c == kXferNoChar)
                XferReport(control, XFMSG_SENDER_TIMEOUT);
            if (++*badAnswers >= kMaxRetries)
                return Answer::TooManyBad;
            uint32_t abortAnswer = XferCheckAbort(control);
            if (abortAnswer != kXferGoOn) {
                userAbort(port, control, abortAnswer);
                return Answer::Abort;
            }
            if (c == kXferNoChar) {
                *waitedOut = true;
                return Answer::TimedOut;
            }
        }
    }

    Outcome sendUntilAcknowledged(uint16_t size)
    {
        int badAnswers = 0;
        bool waitedOut = false;
        for (int sends = 0; sends < kMaxRetries; ++sends) {
            XferReportWord(control, XFMSG_TX_BLOCK, number);
            // The block is still in the buffer: a repeat goes as it was read.
            XferPutBlock(port, number, block.data(), size, crc);
            switch (awaitAnswer(size, &badAnswers, &waitedOut)) {
            case Answer::Ack: return Outcome::Success;
            case Answer::Nak: XferReportWord(control, XFMSG_RETRY_BLOCK, number); break;
            case Answer::TimedOut:
                // Sent again, not only waited for: a receiver may have thrown the block away
                // unseen (lrzsz's rx discards its input right after each ACK or request it
                // writes, so on a pty a block that follows quickly is lost) and then waits on
                // its own time-out, or asks with 'C', which is no NAK. A receiver that did get
                // the block takes the copy as a repeat, so sending it again does no harm.
                break;
            case Answer::Cancel: XferReport(control, XFMSG_REMOTE_CANCEL); return Outcome::Failure;
            case Answer::Abort: return Outcome::Failure;
            case Answer::TooManyBad: return tooManyRetries();
            case Answer::LineGone: XferReport(control, XFMSG_LINE_GONE); return Outcome::Failure;
            }
        }
        return tooManyRetries();
    }

    // EOT goes again while the receiver answers NAK: it did not get it (rx discards input
    // right after its last ACK, EOT included) and drops the whole file when it gives up.
    // Anything else, and a time-out, ends the transfer well: the receiver's ACK to EOT can be
    // lost as it exits (lrzsz flushes the line on exit), while one that missed EOT asks again
    // with NAK within its own time-out.
    Outcome endOfFile()
    {
        for (int sends = 0; sends < kMaxRetries; ++sends) {
            XferWriteChar(port, kEOT);
            if (XferReadChar(port, kAnswerTimeoutMs) != kNAK)
                return Outcome::Success;
            uint32_t abortAnswer = XferCheckAbort(control);
            if (abortAnswer != kXferGoOn) {
                userAbort(port, control, abortAnswer);
                return Outcome::Failure;
            }
        }
        return tooManyRetries();
    }

    Outcome tooManyRetries()
    {
        XferSendCancel(port);
        XferReport(control, XFMSG_TOO_MANY_RETRIES);
        return Outcome::Failure;
    }
};

// ---- receiving -------------------------------------------------------------------------

struct Receiver {
    CommPort* port;
    const XferControl* control;
    const char* path;
    XferFile& file;
    std::vector<uint8_t> block;
    bool crc = true;
    bool acceptLarge;
    uint16_t expected = 1;
    uint16_t header = 0; // header character in hand

    Outcome start()
    {
        for (int attempt = 0; attempt < kMaxRetries; ++attempt) {
            uint32_t abortAnswer = XferCheckAbort(control);
            if (abortAnswer != kXferGoOn) {
                userAbort(port, control, abortAnswer);
                return Outcome::Failure;
            }
            if (attempt >= 3)
                crc = false, acceptLarge = false;
            XferWriteChar(port, crc ? kCrcRequest : kNAK);
            uint16_t c = XferReadChar(port, kStartTimeoutMs);
            if (lineGone(port, c))
                break;
            if (c == kXferNoChar)
                continue;
            if (c == kSOH || (c == kSTX && acceptLarge) || c == kEOT) {
                header = c;
                return Outcome::Success;
            }
            XferSleep(1000);
        }
        XferReport(control, XferLinkError(port) != 0 ? XFMSG_LINE_GONE : XFMSG_SENDER_TIMEOUT);
        return Outcome::Failure;
    }

    Outcome run()
    {
        if (start() != Outcome::Success)
            return Outcome::Failure;
        uint16_t flag = acceptLarge ? 1 : 0;
        XferReportWord(control, crc ? XFMSG_BEGIN_XMODEM_CRC : XFMSG_BEGIN_XMODEM, flag);
        XferReport(control, XFMSG_RX_FILE, path);
        return receiveBlocks();
    }

    enum class Attempt { Accepted, Failed, TimedOut, Done, Fail, LineGone };

    // A wait that ran out: the line may have gone.
    Attempt timedOut() const { return XferLinkError(port) != 0 ? Attempt::LineGone : Attempt::TimedOut; }

    Attempt attempt()
    {
        if (control->usBlockDelay != 0)
            XferSleep(control->usBlockDelay);
        uint16_t c = header;
        header = 0;
        if (c == 0) {
            c = XferReadChar(port, kAnswerTimeoutMs);
            if (c == kXferNoChar)
                return timedOut();
            if (c == kCAN) {
                XferReport(control, XFMSG_REMOTE_CANCEL);
                return Attempt::Fail;
            }
        }
        if (c == kEOT) {
            // Also as the first answer to the request: the sender's file is empty.
            XferWriteChar(port, kACK);
            return Attempt::Done;
        }
        uint16_t size;
        if (c == kSOH) {
            size = kSmallBlock;
        } else if (c == kSTX && acceptLarge) {
            size = kLargeBlock;
        } else {
            XferReportNak(control, port, XFMSG_INVALID_SOH, true);
            return Attempt::Failed;
        }
        XferReportWord(control, XFMSG_RX_BLOCK, expected);

        uint32_t charTimeout = (control->usCharTimeout != 0 ? control->usCharTimeout : 1) * 1000u;
        uint8_t* frame = block.data();
        switch (XferReceiveBlockBody(port, frame, size, crc, charTimeout)) {
        case XferBlockBody::Intact: break;
        case XferBlockBody::Short: {
            uint32_t abortAnswer = XferCheckAbort(control);
            if (abortAnswer != kXferGoOn) {
                userAbort(port, control, abortAnswer);
                return Attempt::Fail;
            }
            return timedOut();
        }
        case XferBlockBody::BadNumber: XferReportNak(control, port, XFMSG_INVALID_BLOCK, true); return Attempt::Failed;
        case XferBlockBody::BadCheck: XferReportNak(control, port, XFMSG_BAD_CHECK, true); return Attempt::Failed;
        }
        uint8_t number = frame[0];
        const uint8_t* data = frame + 2;
        if (number == static_cast<uint8_t>(expected)) {
            ++expected;
        } else if (number == static_cast<uint8_t>(expected - 1)) {
            // A repeat (our ACK was lost): written again over the same place.
            uint64_t position = file.position();
            file.seek(position >= size ? position - size : 0);
        } else {
            XferReport(control, XFMSG_INVALID_BLOCK);
            XferSendCancel(port);
            return Attempt::Fail;
        }
        if (!file.write(std::span<const uint8_t>(data, size))) {
            XferSendCancel(port);
            XferReport(control, XFMSG_WRITE_ERROR, path);
            return Attempt::Fail;
        }
        XferReportLong(control, XFMSG_RX_BYTES, static_cast<uint32_t>(file.position()));
        uint32_t abortAnswer = XferCheckAbort(control);
        if (abortAnswer != kXferGoOn) {
            userAbort(port, control, abortAnswer);
            return Attempt::Fail;
        }
        XferWriteChar(port, kACK);
        return Attempt::Accepted;
    }

    Outcome receiveBlocks()
    {
        uint16_t limit = control->usRetries != 0 ? control->usRetries : kDefaultRetries;
        uint16_t failures = 0;
        bool timedOut = false;
        while (failures < limit) {
            if (timedOut)
                XferReportNak(control, port, XFMSG_SENDER_TIMEOUT, true);
            timedOut = false;
            switch (attempt()) {
            case Attempt::Accepted: failures = 0; break;
            case Attempt::Done: return Outcome::Success;
            case Attempt::Fail: return Outcome::Failure;
            case Attempt::LineGone: XferReport(control, XFMSG_LINE_GONE); return Outcome::Failure;
            case Attempt::TimedOut:
                timedOut = true;
                ++failures;
                break;
            case Attempt::Failed: ++failures; break;
            }
        }
        XferSendCancel(port);
        XferReport(control, XFMSG_TOO_MANY_RETRIES);
        return Outcome::Failure;
    }
};

uint16_t finish(const XferControl* control, Outcome outcome)
{
    XferReport(control, outcome == Outcome::Success ? XFMSG_SUCCESS : XFMSG_FAILED);
    return outcome == Outcome::Success ? 0 : 1;
}

} // namespace

} // namespace kxcomio

using namespace kxcomio;

extern "C" KXCOMIO_API uint16_t XferSendXModem(CommPort* pPort, const char* pszPath, uint8_t f1K, XferControl* pControl)
{
    if (pPort == nullptr || pControl == nullptr)
        return 1;
    XferFile file = XferOpenRead(pszPath);
    if (!file.isOpen()) {
        XferReport(pControl, XFMSG_CANNOT_OPEN, pszPath);
        return 1;
    }
    Sender sender{pPort, pControl, pszPath, std::move(file), {}, f1K != 0};
    sender.block.assign(kLargeBlock + 2, 0);
    XferSessionScope session(pPort, pControl, XferSessionParams{});
    if (!session.ok())
        return 1;
    return finish(pControl, sender.run());
}

extern "C" KXCOMIO_API uint16_t XferReceiveXModem(CommPort* pPort, const char* pszPath, uint8_t f1K,
                                                  XferControl* pControl)
{
    if (pPort == nullptr || pControl == nullptr || pszPath == nullptr)
        return 1;
    if (XferExists(pszPath) && pControl->pfnFileExists != nullptr && XferAskFileExists(pControl, pszPath) == 0) {
        XferReport(pControl, XFMSG_CANNOT_OPEN, pszPath);
        XferSendCancel(pPort);
        return 1;
    }
    XferFile file = XferCreate(pszPath, 0, nullptr);
    if (!file.isOpen()) {
        XferReport(pControl, XFMSG_CANNOT_OPEN, pszPath);
        XferSendCancel(pPort);
        return 1;
    }
    Receiver receiver{pPort, pControl, pszPath, file, {}};
    receiver.acceptLarge = f1K != 0;
    receiver.block.assign(kLargeBlock + 4, 0);
    XferSessionScope session(pPort, pControl, XferSessionParams{});
    if (!session.ok())
        return 1;
    return finish(pControl, receiver.run());
}
