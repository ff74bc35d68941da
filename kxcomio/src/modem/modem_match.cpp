// Classifying a modem response line against the failure and connect tables.
#include "modem/command_pieces.h"
#include "modem/modem_record.h"

extern "C" KXCOMIO_API uint16_t ModemMatchBaud(CommPort* pPort, const char* pszResponse, uint16_t* pusResult)
{
    const ModemInfo* record = kxcomio::modem::recordOf(pPort);
    if (record == nullptr || pszResponse == nullptr || pusResult == nullptr)
        return COMM_ERR_INVALID_PARAMETER;
    const std::string_view response(pszResponse);
    *pusResult = 0;
    // Failures first: "NO CARRIER" must never count as a connect, whatever the connect table.
    for (const char* failure : record->apszFail) {
        if (failure != nullptr && kxcomio::beginsWithIgnoringCase(response, failure)) {
            *pusResult = MODEM_MATCH_FAILED;
            return COMM_OK;
        }
    }
    for (const ModemConnectEntry& entry : record->aConnect) {
        if (entry.pszResponse != nullptr && kxcomio::beginsWithIgnoringCase(response, entry.pszResponse)) {
            *pusResult = entry.usValue;
            return COMM_OK;
        }
    }
    return COMM_OK;
}
