// Creating, releasing and copying modem records, and the calls that fill them.
#include "modem/modem_record.h"

#include "memory/xalloc.h"

#include <initializer_list>

namespace kxcomio::modem {

ModemInfo* recordOf(CommPort* port) noexcept { return port != nullptr ? port->pModem : nullptr; }

std::uint16_t replaceString(char*& slot, const char* text) noexcept
{
    memory::release(slot);
    slot = nullptr;
    if (text == nullptr)
        return COMM_OK;
    slot = memory::copyString(text);
    return slot != nullptr ? COMM_OK : COMM_ERR_NO_MEMORY;
}

void clearRecord(ModemInfo& record) noexcept
{
    for (char** slot :
         {&record.pszInit, &record.pszDialPrefix, &record.pszDialSuffix, &record.pszHangUp, &record.pszAnswer})
        replaceString(*slot, nullptr);
    for (auto& entry : record.aConnect) {
        replaceString(entry.pszResponse, nullptr);
        entry.usValue = 0;
    }
    for (char*& failure : record.apszFail)
        replaceString(failure, nullptr);
    record.chDelay = MODEM_DEFAULT_DELAY_CHAR;
    record.ulDelay = MODEM_DEFAULT_DELAY_MS;
}

namespace {

// Copies every string of source into target, entry by entry at the same index; 8 when any
// copy could not be had (what could be copied is kept).
std::uint16_t copyStrings(ModemInfo& target, const ModemInfo& source) noexcept
{
    std::uint16_t status = COMM_OK;
    const auto keep = [&status](std::uint16_t result) {
        if (result != COMM_OK)
            status = result;
    };
    keep(replaceString(target.pszInit, source.pszInit));
    keep(replaceString(target.pszDialPrefix, source.pszDialPrefix));
    keep(replaceString(target.pszDialSuffix, source.pszDialSuffix));
    keep(replaceString(target.pszHangUp, source.pszHangUp));
    keep(replaceString(target.pszAnswer, source.pszAnswer));
    for (int i = 0; i < MODEM_CONNECT_ENTRIES; ++i) {
        if (source.aConnect[i].pszResponse == nullptr)
            continue;
        keep(replaceString(target.aConnect[i].pszResponse, source.aConnect[i].pszResponse));
        target.aConnect[i].usValue = source.aConnect[i].usValue;
    }
    for (int i = 0; i < MODEM_FAIL_ENTRIES; ++i)
        if (source.apszFail[i] != nullptr)
            keep(replaceString(target.apszFail[i], source.apszFail[i]));
    target.chDelay = source.chDelay;
    target.ulDelay = source.ulDelay;
    return status;
}

template <typename Slot, std::size_t N, typename IsFree>
Slot* firstFree(Slot (&table)[N], IsFree isFree) noexcept
{
    for (Slot& slot : table)
        if (isFree(slot))
            return &slot;
    return nullptr;
}

} // namespace

} // namespace kxcomio::modem

using kxcomio::modem::recordOf;
using kxcomio::modem::replaceString;

extern "C" {

KXCOMIO_API uint16_t ModemAssociate(CommPort* pPort)
{
    if (pPort == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    ModemUnAssociate(pPort);
    auto* record = static_cast<ModemInfo*>(kxcomio::memory::allocateZeroed(1, sizeof(ModemInfo)));
    if (record == nullptr)
        return COMM_ERR_NO_MEMORY;
    record->chDelay = MODEM_DEFAULT_DELAY_CHAR;
    record->ulDelay = MODEM_DEFAULT_DELAY_MS;
    pPort->pModem = record;
    return COMM_OK;
}

KXCOMIO_API uint16_t ModemUnAssociate(CommPort* pPort)
{
    if (pPort == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    if (ModemInfo* record = pPort->pModem) {
        kxcomio::modem::clearRecord(*record);
        kxcomio::memory::release(record);
        pPort->pModem = nullptr;
    }
    return COMM_OK;
}

KXCOMIO_API uint16_t ModemCopy(CommPort* pTarget, CommPort* pSource)
{
    if (pTarget == nullptr || pSource == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    // Clearing the target first would wipe the very strings to be copied.
    if (pTarget == pSource)
        return COMM_OK;
    if (pTarget->pModem != nullptr)
        kxcomio::modem::clearRecord(*pTarget->pModem);
    if (pSource->pModem == nullptr)
        return COMM_OK;
    if (pTarget->pModem == nullptr) {
        if (const std::uint16_t status = ModemAssociate(pTarget); status != COMM_OK)
            return status;
    }
    return kxcomio::modem::copyStrings(*pTarget->pModem, *pSource->pModem);
}

KXCOMIO_API uint16_t ModemTransfer(CommPort* pTarget, CommPort* pSource)
{
    const std::uint16_t status = ModemCopy(pTarget, pSource);
    if (status == COMM_OK && pTarget != pSource)
        ModemUnAssociate(pSource);
    return status;
}

KXCOMIO_API uint16_t ModemSetInitStrg(CommPort* pPort, const char* pszInit)
{
    ModemInfo* record = recordOf(pPort);
    return record != nullptr ? replaceString(record->pszInit, pszInit) : COMM_ERR_INVALID_PARAMETER;
}

KXCOMIO_API uint16_t ModemSetDialStrg(CommPort* pPort, const char* pszPrefix, const char* pszSuffix)
{
    ModemInfo* record = recordOf(pPort);
    if (record == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    const std::uint16_t prefix = replaceString(record->pszDialPrefix, pszPrefix);
    const std::uint16_t suffix = replaceString(record->pszDialSuffix, pszSuffix);
    return prefix != COMM_OK ? prefix : suffix;
}

KXCOMIO_API uint16_t ModemSetHangUp(CommPort* pPort, const char* pszHangUp)
{
    ModemInfo* record = recordOf(pPort);
    return record != nullptr ? replaceString(record->pszHangUp, pszHangUp) : COMM_ERR_INVALID_PARAMETER;
}

KXCOMIO_API uint16_t ModemSetAnswerStrg(CommPort* pPort, const char* pszAnswer)
{
    ModemInfo* record = recordOf(pPort);
    return record != nullptr ? replaceString(record->pszAnswer, pszAnswer) : COMM_ERR_INVALID_PARAMETER;
}

KXCOMIO_API uint16_t ModemSetDelayChar(CommPort* pPort, uint8_t chDelay, uint32_t ulDelayMs)
{
    ModemInfo* record = recordOf(pPort);
    if (record == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    record->chDelay = chDelay;
    record->ulDelay = ulDelayMs;
    return COMM_OK;
}

KXCOMIO_API uint16_t ModemAddConnectStrg(CommPort* pPort, const char* pszResponse, uint16_t usValue)
{
    ModemInfo* record = recordOf(pPort);
    if (record == nullptr || pszResponse == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    ModemConnectEntry* entry = kxcomio::modem::firstFree(
        record->aConnect, [](const ModemConnectEntry& e) { return e.pszResponse == nullptr; });
    if (entry == nullptr)
        return COMM_ERR_NO_MEMORY;
    const std::uint16_t status = replaceString(entry->pszResponse, pszResponse);
    entry->usValue = status == COMM_OK ? usValue : 0;
    return status;
}

KXCOMIO_API uint16_t ModemClearConnectStrgs(CommPort* pPort)
{
    ModemInfo* record = recordOf(pPort);
    if (record == nullptr)
        return 0;
    std::uint16_t cleared = 0;
    for (auto& entry : record->aConnect) {
        if (entry.pszResponse != nullptr)
            ++cleared;
        replaceString(entry.pszResponse, nullptr);
        entry.usValue = 0;
    }
    return cleared;
}

KXCOMIO_API uint16_t ModemAddConnectFailStrg(CommPort* pPort, const char* pszResponse)
{
    ModemInfo* record = recordOf(pPort);
    if (record == nullptr || pszResponse == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    char** slot = kxcomio::modem::firstFree(record->apszFail, [](char* s) { return s == nullptr; });
    if (slot == nullptr)
        return COMM_ERR_NO_MEMORY;
    return replaceString(*slot, pszResponse);
}

KXCOMIO_API uint16_t ModemClearConnectFailStrgs(CommPort* pPort)
{
    ModemInfo* record = recordOf(pPort);
    if (record == nullptr)
        return 0;
    std::uint16_t cleared = 0;
    for (char*& failure : record->apszFail) {
        if (failure != nullptr)
            ++cleared;
        replaceString(failure, nullptr);
    }
    return cleared;
}

} // extern "C"
