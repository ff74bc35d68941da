// The table of transfer protocols an application can list.
#include "kxcomio/xfer.h"

#include <array>
#include <cstring>

namespace kxcomio {

namespace {

struct ProtocolRow {
    const char* name;
    uint16_t capabilities;
};

constexpr std::array<ProtocolRow, 4> kProtocols{{
    {"Ascii", XFCAP_SEND},
    {"XModem", XFCAP_RECEIVE | XFCAP_SEND},
    {"YModem", XFCAP_RECEIVE | XFCAP_SEND | XFCAP_BATCH},
    {"ZModem", XFCAP_RECEIVE | XFCAP_SEND | XFCAP_BATCH},
}};

constexpr uint16_t kInvalidParameter = 87;
constexpr uint16_t kBufferTooSmall = 122;

} // namespace

} // namespace kxcomio

using namespace kxcomio;

extern "C" KXCOMIO_API uint16_t XferEnumProtocols(void) { return static_cast<uint16_t>(kProtocols.size()); }

extern "C" KXCOMIO_API uint16_t XferGetName(uint16_t usProtocol, uint16_t* pcbName, char* pszName, uint16_t* pfsCaps)
{
    if (usProtocol >= kProtocols.size() || pcbName == nullptr)
        return kInvalidParameter;
    const ProtocolRow& row = kProtocols[usProtocol];
    if (pfsCaps != nullptr)
        *pfsCaps = row.capabilities;
    auto needed = static_cast<uint16_t>(std::strlen(row.name) + 1);
    if (*pcbName == 0) {
        *pcbName = needed;
        return 0;
    }
    if (*pcbName < needed) {
        *pcbName = needed;
        return kBufferTooSmall;
    }
    if (pszName == nullptr)
        return kInvalidParameter;
    std::memcpy(pszName, row.name, needed);
    *pcbName = needed;
    return 0;
}
