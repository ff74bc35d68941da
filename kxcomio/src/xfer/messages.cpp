// The texts of the transfer status messages. Every text fits XFER_MSGTEXT_MAX bytes: a file
// name too long for that is shortened from the front, so the end of the path stays readable.
#include "kxcomio/xfer.h"

#include "memory/xalloc.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kxcomio {

namespace {

char kNoMemoryText[] = "Not enough memory to allocate buffer.";

uint16_t word(const void* datum)
{
    uint16_t value = 0;
    if (datum != nullptr)
        std::memcpy(&value, datum, sizeof value);
    return value;
}

uint32_t dword(const void* datum)
{
    uint32_t value = 0;
    if (datum != nullptr)
        std::memcpy(&value, datum, sizeof value);
    return value;
}

// A name that leaves room for the rest of the text.
std::string fitName(const char* name, size_t room = 200)
{
    std::string text(name != nullptr ? name : "");
    if (text.size() > room)
        text = "..." + text.substr(text.size() - (room - 3));
    return text;
}

unsigned long long leadingNumber(const char* text) { return text != nullptr ? std::strtoull(text, nullptr, 10) : 0; }

void format(char* out, const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(out, XFER_MSGTEXT_MAX, pattern, args);
    va_end(args);
}

void bplusFile(char* out, const char* pattern, const void* datum)
{
    XferBPFileReport report{};
    if (datum != nullptr)
        std::memcpy(&report, datum, sizeof report);
    format(out, pattern, fitName(report.pszName).c_str(), static_cast<long>(report.ulSize),
           static_cast<int>(static_cast<int16_t>(report.fsFlags)));
}

void bplusProgress(char* out, const char* pattern, const void* datum)
{
    XferBPProgress p{};
    if (datum != nullptr)
        std::memcpy(&p, datum, sizeof p);
    format(out, pattern, static_cast<long>(p.ulBytes), p.usPercent, p.usCps, p.usMinutes, p.usSeconds);
}

// Writes the text of a message into out (XFER_MSGTEXT_MAX bytes).
void renderMessage(char* out, uint16_t msg, const void* datum)
{
    switch (msg) {
    case XFMSG_SUCCESS: format(out, "Transfer successful"); break;
    case XFMSG_BEGIN_XMODEM: format(out, "Begin XModem transfer (CHKSUM)"); break;
    case XFMSG_BEGIN_XMODEM_CRC: format(out, "Begin XModem%s transfer (CRC)", word(datum) != 0 ? "1K" : ""); break;
    case XFMSG_BEGIN_YMODEM: format(out, "Begin YModem transfer (CRC)"); break;
    case XFMSG_BEGIN_ZMODEM: format(out, "Begin ZModem transfer"); break;
    case XFMSG_TX_BLOCK: format(out, "Transmit block %d", word(datum)); break;
    case XFMSG_TX_BYTES:
        format(out, "Packet transmitted, total bytes: %lu", static_cast<unsigned long>(dword(datum)));
        break;
    case XFMSG_RETRY_BLOCK: format(out, "Retry block %d", word(datum)); break;
    case XFMSG_RETRY_PACKET: format(out, "Retry packet"); break;
    case XFMSG_RX_BLOCK: format(out, "Receiving block %d", word(datum) + 1); break;
    case XFMSG_RX_BYTES:
        format(out, "Packet received, total bytes: %lu", static_cast<unsigned long>(dword(datum)));
        break;
    case XFMSG_TX_FILE: format(out, "Transmitting file %s", fitName(static_cast<const char*>(datum)).c_str()); break;
    case XFMSG_TX_FILE_ENTRY: {
        auto* entry = static_cast<const XferFileEntry*>(datum);
        format(out, "Transmitting file %s, %llu bytes", fitName(entry != nullptr ? entry->pszName : nullptr).c_str(),
               leadingNumber(entry != nullptr ? entry->pszInfo : nullptr));
        break;
    }
    case XFMSG_RX_FILE: format(out, "Receiving file %s", fitName(static_cast<const char*>(datum)).c_str()); break;
    case XFMSG_RX_FILE_INFO: {
        auto* info = static_cast<const XferFileInfo*>(datum);
        std::string name = fitName(info != nullptr ? info->pszName : nullptr);
        if (info != nullptr && info->pszInfo != nullptr)
            format(out, "Receiving file %s, %llu bytes", name.c_str(), leadingNumber(info->pszInfo));
        else
            format(out, "Receiving file %s, size unknown", name.c_str());
        break;
    }
    case XFMSG_BP_FILE: bplusFile(out, "BPlus: \"%s\" (%ld) %d", datum); break;
    case XFMSG_BP_SENT_PROGRESS: bplusProgress(out, "BPlus: %ld sent (%d%%, %d cps), %2d:%02d remaining", datum); break;
    case XFMSG_BP_RECV_PROGRESS:
        bplusProgress(out, "BPlus: %ld received (%d%%, %d cps), %2d:%02d remaining", datum);
        break;
    case XFMSG_BP_RECEIVE: bplusFile(out, "BPlus receive: \"%s\" (%ld) %d", datum); break;
    case XFMSG_BP_TRANSMIT: bplusFile(out, "BPlus transmit: \"%s\" (%ld) %d", datum); break;
    case XFMSG_BP_RESUME: bplusFile(out, "BPlus resume: \"%s\" (%ld) %d", datum); break;
    case XFMSG_BP_RESUME_ATTEMPT: bplusFile(out, "BPlus resume attempt: \"%s\" (%ld) %d", datum); break;
    case XFMSG_BP_BYTES_SENT: format(out, "BPlus: %ld bytes sent", static_cast<long>(dword(datum))); break;
    case XFMSG_BP_BYTES_RECEIVED: format(out, "BPlus: %ld bytes received", static_cast<long>(dword(datum))); break;
    case XFMSG_BP_TEXT: format(out, "BPlus: \"%s\"", fitName(static_cast<const char*>(datum)).c_str()); break;
    case XFMSG_SENDER_TIMEOUT: format(out, "Sender timed out"); break;
    case XFMSG_INVALID_SOH: format(out, "Invalid SOH"); break;
    case XFMSG_INVALID_BLOCK: format(out, "Invalid block number"); break;
    case XFMSG_BAD_CHECK: format(out, "Bad CHKSUM or CRC"); break;
    case XFMSG_TIMEOUT: format(out, "Timeout."); break;
    case XFMSG_SUBPACKET_LONG: format(out, "Data subpacket too long."); break;
    case XFMSG_SUBPACKET_GARBLED: format(out, "Garbled data subpacket."); break;
    case XFMSG_BAD_ESCAPE: format(out, "Bad escape sequence %x", word(datum)); break;
    case XFMSG_BP_TX_ERROR: format(out, "BPlus transmit error (%d)", static_cast<int16_t>(word(datum))); break;
    case XFMSG_BP_RX_ERROR: format(out, "BPlus receive error (%d)", static_cast<int16_t>(word(datum))); break;
    case XFMSG_USER_CANCEL: format(out, "User cancelled."); break;
    case XFMSG_REMOTE_CANCEL: format(out, "Remote cancelled."); break;
    case XFMSG_TOO_MANY_RETRIES: format(out, "Too many retries."); break;
    case XFMSG_NO_FILES: format(out, "Can't open any requested files."); break;
    case XFMSG_LINE_GONE: format(out, "The line was hung up or the connection closed."); break;
    case XFMSG_NO_MEMORY: format(out, "%s", kNoMemoryText); break;
    case XFMSG_CANNOT_OPEN:
        format(out, "Cannot open file: %s", fitName(static_cast<const char*>(datum)).c_str());
        break;
    case XFMSG_READ_ERROR:
        format(out, "Read error on file: %s", fitName(static_cast<const char*>(datum)).c_str());
        break;
    case XFMSG_COMM_ERROR: format(out, "Communications error %d", static_cast<int16_t>(word(datum))); break;
    case XFMSG_WORD_LENGTH: format(out, "Word length must be 8 bits, currently set to %d", word(datum)); break;
    case XFMSG_FILE_SIZE: format(out, "Cannot change file size."); break;
    case XFMSG_FILE_TIME: format(out, "Cannot change file time/date stamp."); break;
    case XFMSG_WRITE_ERROR:
        format(out, "Write error on file: %s", fitName(static_cast<const char*>(datum)).c_str());
        break;
    case XFMSG_DISK_FULL:
        format(out, "Disk full: %s was cut to the bytes written", fitName(static_cast<const char*>(datum)).c_str());
        break;
    case XFMSG_FILE_INCOMPLETE:
        format(out, "File incomplete (length differs from the announced size): %s",
               fitName(static_cast<const char*>(datum)).c_str());
        break;
    case XFMSG_FILE_TOO_LARGE:
        format(out, "File too large to carry whole after a line error past 4 GiB: %s",
               fitName(static_cast<const char*>(datum)).c_str());
        break;
    case XFMSG_FAILED: format(out, "Transfer failed"); break;
    default: format(out, "UNKNOWN TRANSFER MSG: %d", static_cast<unsigned>(msg)); break;
    }
}

} // namespace

} // namespace kxcomio

extern "C" KXCOMIO_API char* XferMsgText(char* pszBuffer, uint16_t usMsg, const void* pDatum)
{
    using namespace kxcomio;
    if (pszBuffer != nullptr) {
        pszBuffer[0] = '\0';
        renderMessage(pszBuffer, usMsg, pDatum);
        return pszBuffer;
    }
    if (usMsg == XFMSG_NO_MEMORY)
        return kNoMemoryText;
    char text[XFER_MSGTEXT_MAX];
    renderMessage(text, usMsg, pDatum);
    size_t length = std::strlen(text) + 1;
    auto* block = static_cast<char*>(memory::allocate(static_cast<uint16_t>(length)));
    if (block == nullptr)
        return kNoMemoryText;
    std::memcpy(block, text, length);
    memory::handOver(block);
    return block;
}
