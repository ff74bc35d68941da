// ASCII send: a text file typed line by line to a host that takes text without a protocol,
// with the chosen line end, pacing, and optional waiting for the host's echo and prompt.
// Unlike the protocol transfers it keeps the line settings and turns XON/XOFF on.
#include "xfer/frame.h"

#include "kxcomio/buffered.h"
#include "kxcomio/port.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace kxcomio {

namespace {

constexpr uint16_t kHandlerBuffers = 4096;
constexpr size_t kLineBuffer = 4096;
// A piece of an over-long line leaves room for the longest line end (CR LF) and one blank.
constexpr size_t kMaxPiece = kLineBuffer - 3;
constexpr uint16_t kUnchanged = 0xFFFF;

template <typename Real, typename Declared>
Real asRegistered(Declared function)
{
    return reinterpret_cast<Real>(reinterpret_cast<void (*)()>(function));
}

struct AsciiSender {
    CommPort* port;
    XferAsciiControl* control;
    const char* path;
    FILE* file = nullptr;
    uint16_t lineNumber = 0;

    bool passContext() const { return (control->fsFlags & XF_PASSCONTEXT) != 0; }

    void report(uint16_t msg, const void* datum = nullptr)
    {
        if ((control->fsFlags & XFA_STATUS) == 0 || control->pfnStatus == nullptr)
            return;
        if (passContext()) {
            using WithContext = uint32_t (*)(uint16_t, const void*, XferAsciiControl*);
            asRegistered<WithContext>(control->pfnStatus)(msg, datum, control);
        } else {
            control->pfnStatus(msg, datum);
        }
    }

    void passOn(uint8_t c)
    {
        if (control->pfnCharacter == nullptr)
            return;
        if (passContext()) {
            using WithContext = uint32_t (*)(uint16_t, XferAsciiControl*);
            asRegistered<WithContext>(control->pfnCharacter)(c, control);
        } else {
            control->pfnCharacter(c);
        }
    }

    void sendChar(uint8_t c)
    {
        CommWriteChar(port, c);
        if ((control->fsFlags & XFA_ECHOSENT) != 0)
            passOn(c);
        XferSleep(control->usCharDelay);
    }

    // Next line or piece of a line, without its line end. False at the end of the file;
    // *error on a read error.
    bool readLine(std::string& line, bool* error)
    {
        line.clear();
        int c = 0;
        while (line.size() < kMaxPiece && (c = std::getc(file)) != EOF && c != '\n')
            line.push_back(static_cast<char>(c));
        if (std::ferror(file)) {
            *error = true;
            return false;
        }
        if (c == EOF && line.empty())
            return false;
        if (line.size() == kMaxPiece) {
            int next = std::getc(file);
            if (next != '\n' && next != EOF)
                std::ungetc(next, file);
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    std::string lineToSend(const std::string& line) const
    {
        std::string text;
        text.reserve(line.size() + 2);
        if (line.empty() && control->fBlankLines != 0)
            text.push_back(' ');
        else
            text.append(line);
        if (control->usLineEnd != 0)
            text.push_back('\r');
        if (control->usLineEnd <= 1)
            text.push_back('\n');
        if (control->fStrip8 != 0)
            for (char& c : text)
                c = static_cast<char>(c & 0x7F);
        return text;
    }

    // Reads with the time-out until a time-out or, when given, one of the stop characters.
    void readAnswerUntil(uint32_t timeout, const char* stops)
    {
        for (;;) {
            uint16_t c = XferReadChar(port, timeout);
            if (c == kXferNoChar)
                return;
            passOn(static_cast<uint8_t>(c));
            if (stops != nullptr && std::strchr(stops, c) != nullptr && c != 0)
                return;
        }
    }

    void readAnswer()
    {
        if (control->chPrompt == 0 && control->pfnCharacter == nullptr)
            return;
        if (control->chPrompt == 0) {
            readAnswerUntil(control->usEchoTimeout, nullptr);
            return;
        }
        readAnswerUntil(control->usEchoTimeout, "\r\n");
        char prompt[2] = {static_cast<char>(control->chPrompt), 0};
        readAnswerUntil(control->usPromptTimeout, prompt);
    }

    uint16_t run()
    {
        XferPurgeInput(port);
        std::string line;
        for (;;) {
            uint32_t answer = XferCheckAbortWith(control->pfnAbortCheck, passContext(), control);
            if (answer != kXferGoOn) {
                report(XFMSG_USER_CANCEL);
                return XFMSG_USER_CANCEL;
            }
            bool error = false;
            if (!readLine(line, &error)) {
                if (!error)
                    return 0;
                report(XFMSG_READ_ERROR, path);
                return XFMSG_CANNOT_OPEN;
            }
            std::string text = lineToSend(line);
            ++lineNumber;
            uint16_t datum[2] = {lineNumber, static_cast<uint16_t>(text.size())};
            report(XFMSG_TX_BLOCK, datum);
            if ((control->fsFlags & XFA_LEADBLANK) != 0)
                sendChar(' ');
            for (char c : text)
                sendChar(static_cast<uint8_t>(c));
            XferSleep(control->usLineDelay);
            readAnswer();
        }
    }
};

} // namespace

} // namespace kxcomio

using namespace kxcomio;

extern "C" KXCOMIO_API uint16_t XferSendAscii(CommPort* pPort, const char* pszPath, XferAsciiControl* pControl)
{
    if (pPort == nullptr || pControl == nullptr)
        return XFMSG_CANNOT_OPEN;
    AsciiSender sender{pPort, pControl, pszPath};
    std::unique_ptr<FILE, int (*)(FILE*)> file(pszPath != nullptr ? std::fopen(pszPath, "re") : nullptr, std::fclose);
    if (!file) {
        file.release();
        sender.report(XFMSG_NO_FILES);
        return XFMSG_CANNOT_OPEN;
    }
    sender.file = file.get();

    int savedPriority = XferGetThreadPriority();
    XferSetThreadPriority(pControl->usPriorityClass, pControl->usPriorityDelta);
    bool pushed = CommPushState(pPort) == 0;
    CommSetTimeOut(pPort, kUnchanged, kUnchanged, 7);
    CommSetXonXoff(pPort, 1);

    bool startedHandler = false;
    uint16_t handlerPriority = 0;
    uint16_t result = 0;
    if (pPort->pBuffHandler == nullptr) {
        BuffHandlerParms parms{};
        parms.pPort = pPort;
        parms.usInBuffSize = kHandlerBuffers;
        parms.usOutBuffSize = kHandlerBuffers;
        uint16_t rc = CommInitBuffHandler(&parms);
        if (rc != 0) {
            sender.report(XFMSG_COMM_ERROR, &rc);
            result = XFMSG_COMM_ERROR;
        }
        startedHandler = rc == 0;
    } else {
        CommGetHandlerPrty(pPort, &handlerPriority);
        CommSetHandlerPrty(pPort, pControl->usPriorityClass, static_cast<int16_t>(pControl->usPriorityDelta));
    }
    if (result == 0)
        result = sender.run();

    if (startedHandler) {
        uint16_t length = 0;
        void* unread = nullptr;
        CommKillBuffHandler(pPort, &length, &unread);
        pControl->cbUnread = length;
        pControl->pUnread = unread;
    } else if (result != XFMSG_COMM_ERROR) {
        XferRestoreThreadPriority(handlerPriority);
    }
    if (pushed)
        CommPopState(pPort);
    XferRestoreThreadPriority(savedPriority);
    return result;
}
