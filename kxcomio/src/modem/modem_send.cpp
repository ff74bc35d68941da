// Sending modem commands: pauses at the delay character, dialling, init, hang-up, answer.
#include "modem/command_pieces.h"
#include "modem/modem_port_link.h"
#include "modem/modem_record.h"

#include <chrono>
#include <string_view>
#include <thread>

namespace kxcomio::modem {
namespace {

constexpr std::uint16_t kHangUpDtrMs = 500;

// Each piece followed by a delay character is written (even when empty) and followed by the
// pause; the first failing write ends the command.
std::uint16_t writeWithPauses(CommPort& port, std::string_view text, char delayChar, std::uint32_t delayMs)
{
    std::uint16_t status = COMM_OK;
    for (const CommandPiece& piece : splitAtDelayChar(text, delayChar)) {
        status = writeText(port, piece.text);
        if (status != COMM_OK)
            return status;
        if (piece.pauseAfter)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    }
    return status;
}

// Sends an optional command string of the record.
std::uint16_t sendIfSet(CommPort* port, const char* text)
{
    return text != nullptr ? ModemWriteStr(port, text) : COMM_OK;
}

} // namespace
} // namespace kxcomio::modem

using kxcomio::modem::recordOf;
using kxcomio::modem::sendIfSet;

extern "C" {

KXCOMIO_API uint16_t ModemWriteStr(CommPort* pPort, const char* pszText)
{
    if (pPort == nullptr || pszText == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    const std::string_view text(pszText);
    const ModemInfo* record = recordOf(pPort);
    if (record == nullptr || record->chDelay == 0)
        return kxcomio::modem::writeText(*pPort, text);
    return kxcomio::modem::writeWithPauses(*pPort, text, static_cast<char>(record->chDelay), record->ulDelay);
}

KXCOMIO_API uint16_t ModemDial(CommPort* pPort, const char* pszNumber)
{
    const ModemInfo* record = recordOf(pPort);
    if (record == nullptr || pszNumber == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    std::uint16_t status = sendIfSet(pPort, record->pszDialPrefix);
    if (status == COMM_OK)
        status = ModemWriteStr(pPort, pszNumber);
    if (status == COMM_OK)
        status = sendIfSet(pPort, record->pszDialSuffix);
    return status;
}

KXCOMIO_API uint16_t ModemSendInit(CommPort* pPort)
{
    const ModemInfo* record = recordOf(pPort);
    return record != nullptr ? sendIfSet(pPort, record->pszInit) : COMM_ERR_INVALID_PARAMETER;
}

KXCOMIO_API uint16_t ModemHangUp(CommPort* pPort, uint16_t fDropDTR)
{
    const ModemInfo* record = recordOf(pPort);
    if (record == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    if (fDropDTR != 0)
        kxcomio::modem::dropDtr(*pPort, kxcomio::modem::kHangUpDtrMs);
    return sendIfSet(pPort, record->pszHangUp);
}

KXCOMIO_API uint16_t ModemSetAutoAns(CommPort* pPort)
{
    const ModemInfo* record = recordOf(pPort);
    return record != nullptr ? sendIfSet(pPort, record->pszAnswer) : COMM_ERR_INVALID_PARAMETER;
}

} // extern "C"
