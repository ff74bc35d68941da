// YModem batch send and receive, with the streaming YModem-G variant.
//
// Sender, per file: wait for 'C' (or 'G') -> header block 0 (name, "size octal-time") ->
//   wait for the data request -> 1024-byte blocks, 128-byte ones for the tail -> EOT.
//   A block goes again on NAK or when the wait for its answer runs out.
//   After the last file: wait for the request -> empty header block -> one answer (the
//   block goes again while the receiver asks for it).
// Receiver, per file: ask with 'C' (or 'G') until SOH/STX -> block loop: header block 0
//   names and creates the file, data blocks are written, EOT closes, cuts and dates the
//   file; an empty header block ends the batch.
#include "check/check.h"
#include "xfer/files.h"
#include "xfer/frame.h"
#include "xfer/xmodem.h"
#include "xfer/xymodem_defs.h"
#include "xfer/ymodem_header.h"

#include <cstring>
#include <string>
#include <vector>

namespace kxcomio {

namespace {

using namespace xymodem;

constexpr int kRequestReads = 12;
constexpr int kAnswerReads = 10;
constexpr int kEotReads = 12;
// Requests for the next header once a file is complete: the sender is there and answers at
// once, so a silent line means its closing header was lost.
constexpr int kRequestsAfterFile = 2;
constexpr uint32_t kGPollMs = 10;
// An ending that sends no cancel sequence.
constexpr uint32_t kNoCancel = kXferGoOn;

enum class Outcome { Success, Failure };

// ---- sending ---------------------------------------------------------------------------

struct YSender {
    CommPort* port;
    const XferControl* control;
    bool noDirs;
    bool gAllowed;
    bool gMode = false;
    bool firstRequest = true;
    std::vector<uint8_t> block = std::vector<uint8_t>(kLargeBlock + 2, 0);
    XferFile file;
    std::string path;
    int retries = 0;
    uint32_t bitsPerSecond = 0;

    // Ends the transfer for an abort (answer), a CAN, unanswered reads or a line that has gone
    // (kNoCancel: nothing can reach the receiver).
    Outcome endTransfer(uint16_t msg, uint32_t abortAnswer = kXferAbortWithCancel)
    {
        if (abortAnswer == kXferAbortWithCancel)
            XferSendCancel(port);
        file.close();
        XferReport(control, msg);
        return Outcome::Failure;
    }

    Outcome waitForRequest()
    {
        for (int read = 0; read < kRequestReads; ++read) {
            uint16_t c = XferReadChar(port, kStartTimeoutMs);
            if (c == kCrcRequest || (c == kGRequest && gAllowed)) {
                if (firstRequest)
                    gMode = c == kGRequest;
                firstRequest = false;
                return Outcome::Success;
            }
            if (c == kCAN)
                return endTransfer(XFMSG_REMOTE_CANCEL);
            if (lineGone(port, c))
                return endTransfer(XFMSG_LINE_GONE, kNoCancel);
            ++retries;
            if (c == kXferNoChar)
                continue;
            uint32_t abortAnswer = XferCheckAbort(control);
            if (abortAnswer != kXferGoOn)
                return endTransfer(XFMSG_USER_CANCEL, abortAnswer);
        }
        return endTransfer(XFMSG_SENDER_TIMEOUT);
    }

    // What ended the wait for the answer to a block.
    enum class Answer { Ack, Nak, TimedOut, Cancel, Abort, Unanswered, LineGone };

    // Reads until ACK, NAK or CAN; *waitedOut shortens the waits once one has run out.
    Answer awaitAnswer(uint16_t size, uint32_t* abortAnswer, bool* waitedOut)
    {
        for (int read = 0; read < kAnswerReads; ++read) {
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
            *abortAnswer = XferCheckAbort(control);
            if (*abortAnswer != kXferGoOn)
                return Answer::Abort;
            if (c == kXferNoChar) {
                *waitedOut = true;
                return Answer::TimedOut;
            }
        }
        return Answer::Unanswered;
    }

    // Sends one block and reads its answer; a NAK or a time-out sends it again.
    Outcome sendBlock(uint16_t number, uint16_t size)
    {
        bool waitedOut = false;
        for (;;) {
            XferReportWord(control, XFMSG_TX_BLOCK, number);
            XferPutBlock(port, number, block.data(), size, true);
            if (gMode)
                return pollWhileStreaming();
            uint32_t abortAnswer = kXferGoOn;
            switch (awaitAnswer(size, &abortAnswer, &waitedOut)) {
            case Answer::Ack:
                // Retries are limited per block: on a long file a few scattered NAKs
                // (a receiver that lost a block now and then) must not end it.
                retries = 0;
                return Outcome::Success;
            case Answer::Nak: break;
            case Answer::TimedOut:
                // Sent again, not only waited for: lrzsz's rb discards its input right after
                // each ACK or request it writes, so on a pty a block that follows quickly is
                // lost unseen; rb asks again only after a wait of its own, and with 'C',
                // which is no NAK. A receiver that did get the block takes the copy as a
                // repeat.
                break;
            case Answer::Cancel: return endTransfer(XFMSG_REMOTE_CANCEL);
            case Answer::Abort: return endTransfer(XFMSG_USER_CANCEL, abortAnswer);
            case Answer::Unanswered: return endTransfer(XFMSG_SENDER_TIMEOUT);
            case Answer::LineGone: return endTransfer(XFMSG_LINE_GONE, kNoCancel);
            }
            if (++retries >= kMaxRetries)
                return endTransfer(XFMSG_TOO_MANY_RETRIES);
        }
    }

    // YModem-G: nothing is awaited; two CANs in a row mean the receiver gave up.
    Outcome pollWhileStreaming()
    {
        if (XferPending(port) == 0)
            return Outcome::Success;
        if (XferReadChar(port, kGPollMs) == kCAN && XferPending(port) != 0 && XferReadChar(port, kGPollMs) == kCAN)
            return endTransfer(XFMSG_REMOTE_CANCEL);
        return Outcome::Success;
    }

    Outcome sendHeader(const XferFileEntry* entry)
    {
        XferBuildYModemHeader(block.data(), XferSendName(entry->pszName, noDirs), entry->pszInfo);
        return sendBlock(0, kSmallBlock);
    }

    Outcome sendData()
    {
        bool large = true;
        uint16_t number = 1;
        for (;;) {
            uint16_t size = large ? kLargeBlock : kSmallBlock;
            long long got = file.read(std::span<uint8_t>(block.data(), size));
            if (got < 0) {
                XferSendCancel(port);
                XferReport(control, XFMSG_READ_ERROR, path.c_str());
                file.close();
                return Outcome::Failure;
            }
            if (got == 0)
                return Outcome::Success;
            if (large && got <= kSwitchToSmall) {
                large = false;
                if (got > kSmallBlock)
                    file.seek(file.position() - static_cast<uint64_t>(got - kSmallBlock));
                got = std::min<long long>(got, kSmallBlock);
                size = kSmallBlock;
            }
            std::memset(block.data() + got, kSUB, size - static_cast<size_t>(got));
            if (sendBlock(number++, size) != Outcome::Success)
                return Outcome::Failure;
        }
    }

    Outcome endOfFile()
    {
        for (int read = 0; read < kEotReads; ++read) {
            XferWriteChar(port, kEOT);
            uint16_t c = XferReadChar(port, kAnswerTimeoutMs);
            if (c == kACK)
                return Outcome::Success;
            if (c == kCAN) {
                file.close();
                XferReport(control, XFMSG_REMOTE_CANCEL);
                return Outcome::Failure;
            }
            if (lineGone(port, c))
                return endTransfer(XFMSG_LINE_GONE, kNoCancel);
        }
        file.close();
        XferReport(control, XFMSG_SENDER_TIMEOUT);
        return Outcome::Failure;
    }

    Outcome sendFile(const XferFileEntry* entry)
    {
        path = entry->pszName;
        file = XferOpenRead(entry->pszName);
        if (!file.isOpen()) {
            XferReport(control, XFMSG_CANNOT_OPEN, entry->pszName);
            return Outcome::Success;
        }
        retries = 0;
        if (waitForRequest() != Outcome::Success)
            return Outcome::Failure;
        XferReport(control, XFMSG_BEGIN_YMODEM);
        XferReport(control, XFMSG_TX_FILE_ENTRY, entry);
        if (sendHeader(entry) != Outcome::Success || waitForRequest() != Outcome::Success ||
            sendData() != Outcome::Success || endOfFile() != Outcome::Success)
            return Outcome::Failure;
        file.close();
        return Outcome::Success;
    }

    Outcome run(const XferFileEntry* list)
    {
        bitsPerSecond = lineSpeed(port);
        for (const XferFileEntry* entry = list; entry != nullptr; entry = entry->pNext)
            if (sendFile(entry) != Outcome::Success)
                return Outcome::Failure;
        retries = 0;
        if (waitForRequest() != Outcome::Success)
            return Outcome::Failure;
        endBatch();
        return Outcome::Success;
    }

    // The closing empty header. Its answer is taken as ACK whatever it is, except a NAK or a
    // request: the receiver did not get the block (rb discards its input right after each
    // request it writes). Then, and when the wait runs out, the block goes again once the
    // receiver has been quiet for the short wait. A time-out after a repeat with nothing heard
    // since is the receiver's ACK lost as it exits (lrzsz flushes the line on exit): its files
    // are all closed by then, and waiting on would only hang.
    void endBatch()
    {
        std::memset(block.data(), 0, kSmallBlock);
        bool waitedOut = false;
        auto waitMs = [&] { return answerWaitMs(bitsPerSecond, kSmallBlock, waitedOut); };
        for (int send = 0; send < kMaxRetries; ++send) {
            XferReportWord(control, XFMSG_TX_BLOCK, 0);
            XferPutBlock(port, 0, block.data(), kSmallBlock, true);
            if (gMode)
                return;
            bool askedAgain = false;
            for (int read = 0; read < kAnswerReads; ++read) {
                uint16_t c = XferReadChar(port, waitMs());
                if (c == kXferNoChar)
                    break;
                if (c != kNAK && c != kCrcRequest && c != kGRequest)
                    return;
                askedAgain = true;
                waitedOut = true;
            }
            if (waitedOut && !askedAgain)
                return;
            waitedOut = true;
        }
    }
};

// ---- receiving -------------------------------------------------------------------------

struct YReceiver {
    CommPort* port;
    const XferControl* control;
    bool gMode;
    const char* directory;
    // Block number, its complement, up to 1024 data bytes and the two CRC bytes.
    std::vector<uint8_t> frame = std::vector<uint8_t>(kLargeBlock + 4, 0);
    XferFile file;
    std::string path;
    uint64_t announcedSize = 0;
    uint64_t announcedTime = 0;
    uint16_t header = 0; // header character in hand
    // Counts every block of the file, header included: on the wire only its low 8 bits
    // travel, and a long file has more than 65535 blocks, so a 16-bit count would come back
    // to 0 and mistake a data block for the header.
    uint32_t expected = 0;
    bool batchDone = false;
    int filesDone = 0;

    uint8_t request() const { return gMode ? kGRequest : kCrcRequest; }

    Outcome abortBy(uint32_t answer)
    {
        XferReport(control, XFMSG_USER_CANCEL);
        if (answer == kXferAbortWithCancel)
            XferSendCancel(port);
        return Outcome::Failure;
    }

    Outcome cancelWith(uint16_t msg, const void* datum = nullptr)
    {
        XferSendCancel(port);
        XferReport(control, msg, datum);
        return Outcome::Failure;
    }

    // Asks for the next header. Once a file is complete, a sender that is gone or stays
    // silent ends the batch well: its closing empty header can be lost (lrzsz's sb flushes
    // the line as it exits, so in G mode the last block it wrote may never leave), and every
    // file it announced has arrived whole.
    Outcome askForBatch()
    {
        const int tries = filesDone > 0 ? kRequestsAfterFile : kRequestReads;
        for (int attempt = 0; attempt < tries; ++attempt) {
            uint32_t abortAnswer = XferCheckAbort(control);
            if (abortAnswer != kXferGoOn)
                return abortBy(abortAnswer);
            XferWriteChar(port, request());
            uint16_t c = XferReadChar(port, kStartTimeoutMs);
            if (c == kSOH || c == kSTX) {
                header = c;
                return Outcome::Success;
            }
            if (c == kXferNoChar && XferLinkError(port) != 0)
                break;
            if (c != kXferNoChar)
                XferSleep(kStartTimeoutMs);
        }
        if (filesDone > 0) {
            batchDone = true;
            return Outcome::Success;
        }
        return failForSilence();
    }

    // The sender never answered: a line that has gone says so.
    Outcome failForSilence()
    {
        if (XferLinkError(port) != 0) {
            XferReport(control, XFMSG_LINE_GONE);
            return Outcome::Failure;
        }
        XferReport(control, XFMSG_SENDER_TIMEOUT);
        return cancelWith(XFMSG_TOO_MANY_RETRIES);
    }

    // The data request after a header: 12 tries of one second.
    Outcome askForData()
    {
        for (int attempt = 0; attempt < kRequestReads; ++attempt) {
            XferWriteChar(port, request());
            uint16_t c = XferReadChar(port, 1000);
            if (c == kSOH || c == kSTX) {
                header = c;
                XferReport(control, XFMSG_BEGIN_YMODEM);
                return Outcome::Success;
            }
            if (c == kEOT) {
                // An empty file: its sender has no block to send and ends it at once.
                header = c;
                return Outcome::Success;
            }
            if (lineGone(port, c)) {
                XferReport(control, XFMSG_LINE_GONE);
                return Outcome::Failure;
            }
            if (c != kXferNoChar)
                XferSleep(1000);
        }
        return cancelWith(XFMSG_SENDER_TIMEOUT);
    }

    // The bytes of the file so far, for a progress display: block numbers alone do not say
    // them, the sender picks 128- or 1024-byte blocks as it goes.
    void reportBytes()
    {
        uint64_t bytes = file.position();
        if (announcedSize != 0 && bytes > announcedSize)
            bytes = announcedSize;
        XferReportLong(control, XFMSG_RX_BYTES, static_cast<uint32_t>(bytes));
    }

    // Cuts the file to what the sender announced (removing the fill of the last block), or
    // to its own length, which gives back any room reserved past its end: an announced size
    // is only a claim. Then closes and dates it.
    void closeFile()
    {
        if (!file.isOpen())
            return;
        uint64_t written = file.size();
        file.truncate(announcedSize != 0 && announcedSize < written ? announcedSize : written);
        file.close();
        if (announcedTime != 0)
            XferSetFileTime(path.c_str(), announcedTime, 'Y');
    }

    Outcome openFromHeader(const uint8_t* data, uint16_t size)
    {
        YModemHeader header = XferParseYModemHeader(data, size);
        announcedSize = header.size;
        announcedTime = header.time;
        const std::string& info = header.info;
        bool hasInfo = header.hasInfo;
        std::string_view name = header.name;
        std::unique_ptr<XferEaList> ea;
        path = XferMakeReceiveName(name, directory, &ea);
        XferFileInfo report{path.data(), hasInfo ? const_cast<char*>(info.c_str()) : nullptr};
        XferReport(control, XFMSG_RX_FILE_INFO, &report);
        if (XferExists(path.c_str()) && control->pfnFileExists != nullptr &&
            XferAskFileExists(control, path.c_str()) == 0)
            return cancelWith(XFMSG_CANNOT_OPEN, path.c_str());
        file = XferCreate(path.c_str(), announcedSize, ea.get());
        if (!file.isOpen())
            return cancelWith(XFMSG_CANNOT_OPEN, path.c_str());
        if (!gMode)
            XferWriteChar(port, kACK);
        return askForData();
    }

    enum class Attempt { Accepted, Failed, TimedOut, EndOfFile, Fail, BatchEnd, LineGone };

    // A wait that ran out: the line may have gone.
    Attempt timedOut() const { return XferLinkError(port) != 0 ? Attempt::LineGone : Attempt::TimedOut; }

    Attempt failedCheck(uint16_t msg)
    {
        if (gMode) {
            cancelWith(msg);
            return Attempt::Fail;
        }
        XferReportNak(control, port, msg, true);
        return Attempt::Failed;
    }

    Attempt attempt()
    {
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
            XferWriteChar(port, kACK);
            return Attempt::EndOfFile;
        }
        uint16_t size = c == kSOH ? kSmallBlock : c == kSTX ? kLargeBlock : 0;
        if (size == 0)
            return failedCheck(XFMSG_INVALID_SOH);
        XferReportWord(control, XFMSG_RX_BLOCK, static_cast<uint16_t>(expected));
        switch (XferReceiveBlockBody(port, frame.data(), size, true, 1000)) {
        case XferBlockBody::Intact: break;
        case XferBlockBody::Short: return timedOut();
        case XferBlockBody::BadNumber: return failedCheck(XFMSG_INVALID_BLOCK);
        case XferBlockBody::BadCheck: return failedCheck(XFMSG_BAD_CHECK);
        }
        uint8_t number = frame[0];
        const uint8_t* data = frame.data() + 2;

        if (number == static_cast<uint8_t>(expected)) {
            ++expected;
            if (expected == 1)
                return acceptHeader(data, size);
        } else if (expected >= 1 && number == static_cast<uint8_t>(expected - 1)) {
            if (expected == 1) {
                // The header again (our ACK was lost): answer it, the file is already open.
                if (!gMode)
                    XferWriteChar(port, kACK);
                XferWriteChar(port, request());
                return Attempt::Accepted;
            }
            uint64_t position = file.position();
            file.seek(position >= size ? position - size : 0);
        } else {
            cancelWith(XFMSG_INVALID_BLOCK);
            return Attempt::Fail;
        }
        if (!file.write(std::span<const uint8_t>(data, size))) {
            cancelWith(XFMSG_WRITE_ERROR, path.c_str());
            return Attempt::Fail;
        }
        reportBytes();
        uint32_t abortAnswer = XferCheckAbort(control);
        if (abortAnswer != kXferGoOn) {
            abortBy(abortAnswer);
            return Attempt::Fail;
        }
        if (!gMode)
            XferWriteChar(port, kACK);
        return Attempt::Accepted;
    }

    Attempt acceptHeader(const uint8_t* data, uint16_t size)
    {
        if (data[0] == 0) {
            if (!gMode)
                XferWriteChar(port, kACK);
            return Attempt::BatchEnd;
        }
        return openFromHeader(data, size) == Outcome::Success ? Attempt::Accepted : Attempt::Fail;
    }

    // A header block that broke off after a complete file: the sender's closing header, cut
    // as it exited (in G mode it is never sent again). The batch ends well.
    bool closingHeaderLost()
    {
        if (expected != 0 || filesDone == 0)
            return false;
        batchDone = true;
        return true;
    }

    // One file: returns Success at EOT or at the end of the batch (batchDone).
    Outcome receiveFile()
    {
        if (askForBatch() != Outcome::Success)
            return Outcome::Failure;
        if (batchDone)
            return Outcome::Success;
        XferReport(control, XFMSG_BEGIN_YMODEM);
        expected = 0;
        int failures = 0;
        bool timedOut = false;
        while (failures < kMaxRetries) {
            if (timedOut) {
                XferReport(control, XFMSG_SENDER_TIMEOUT);
                if (gMode) {
                    XferSendCancel(port);
                    return Outcome::Failure;
                }
                XferWriteChar(port, kNAK);
            }
            timedOut = false;
            switch (attempt()) {
            case Attempt::Accepted: failures = 0; break;
            case Attempt::EndOfFile: {
                closeFile();
                ++filesDone;
                XferFileInfo done{path.data(), nullptr};
                XferReport(control, XFMSG_RX_FILE_DONE, &done);
                return Outcome::Success;
            }
            case Attempt::BatchEnd: batchDone = true; return Outcome::Success;
            case Attempt::Fail: return Outcome::Failure;
            case Attempt::LineGone:
                if (closingHeaderLost())
                    return Outcome::Success;
                XferReport(control, XFMSG_LINE_GONE);
                return Outcome::Failure;
            case Attempt::TimedOut:
                if (gMode && closingHeaderLost())
                    return Outcome::Success;
                timedOut = true;
                ++failures;
                break;
            case Attempt::Failed: ++failures; break;
            }
        }
        return cancelWith(XFMSG_TOO_MANY_RETRIES);
    }

    Outcome run()
    {
        while (!batchDone) {
            Outcome outcome = receiveFile();
            if (outcome != Outcome::Success) {
                closeFile();
                return outcome;
            }
        }
        return Outcome::Success;
    }
};

} // namespace

} // namespace kxcomio

using namespace kxcomio;

extern "C" KXCOMIO_API uint16_t XferSendYModem(CommPort* pPort, const char* pszFiles, uint16_t fsOptions, uint16_t fG,
                                               XferControl* pControl)
{
    if (pPort == nullptr || pControl == nullptr)
        return 1;
    bool noMemory = false;
    XferFileEntry* list = XferBuildSendList(pszFiles, 'Y', &noMemory);
    if (list == nullptr) {
        XferReport(pControl, noMemory ? XFMSG_NO_MEMORY : XFMSG_NO_FILES);
        return 1;
    }
    YSender sender{pPort, pControl, (fsOptions & XFY_NODIRS) != 0, fG != 0};
    Outcome outcome = Outcome::Failure;
    {
        XferSessionScope session(pPort, pControl, XferSessionParams{});
        if (session.ok()) {
            outcome = sender.run(list);
            XferReport(pControl, outcome == Outcome::Success ? XFMSG_SUCCESS : XFMSG_FAILED);
        }
    }
    XferFreeSendList(list);
    return outcome == Outcome::Success ? 0 : 1;
}

extern "C" KXCOMIO_API uint16_t XferReceiveYModem(CommPort* pPort, uint16_t /*fsOptions*/, uint16_t fG,
                                                  const char* pszDir, XferControl* pControl)
{
    if (pPort == nullptr || pControl == nullptr)
        return 1;
    YReceiver receiver{pPort, pControl, fG != 0, pszDir};
    XferSessionScope session(pPort, pControl, XferSessionParams{});
    if (!session.ok())
        return 1;
    return receiver.run() == Outcome::Success ? 0 : 1;
}
