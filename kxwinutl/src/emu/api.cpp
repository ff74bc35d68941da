// The exported calls of the emulation engine.
#include "emu/engine.h"

#include <cstring>

namespace kxwinutl::emu {
EmulationState* create(uint16_t top, uint16_t left, uint16_t rows, uint16_t cols, int16_t emulation,
                       PFNEMUSENDBYTE sendByte, PFNEMUKBDMODE kbdModeFn, HVIO h);
void destroy(EmulationState* st);
bool setWindow(EmulationState* st, uint16_t top, uint16_t left, uint16_t rows, uint16_t cols);
} // namespace kxwinutl::emu

using namespace kxwinutl::emu;

namespace {

constexpr const char* kNames[] = {"TTY", "ANSI-BBS", "ANSI-EXT", "VT100", "IBM 3101", "AVATAR"};
constexpr int16_t kEmulationCount = 6;

// Speed codes of the parameter report, by bits per second.
struct SpeedCode {
    uint32_t speed;
    uint8_t code;
};
constexpr SpeedCode kSpeedCodes[] = {
    {50, 0},    {75, 8},    {110, 16},  {150, 32},   {200, 40},   {300, 48},    {600, 56},    {1200, 64},   {1800, 72},
    {2000, 80}, {2400, 88}, {3600, 96}, {4800, 104}, {9600, 112}, {19200, 120}, {38400, 128}, {57600, 132},
};

} // namespace

extern "C" {

KXWINUTL_API EmulationState* EmuInitEmulation(uint16_t usTop, uint16_t usLeft, uint16_t usRows, uint16_t usCols,
                                              int16_t sEmulation, PFNEMUSENDBYTE pfnSendByte, PFNEMUKBDMODE pfnKbdMode,
                                              HVIO hOutput)
{
    return create(usTop, usLeft, usRows, usCols, sEmulation, pfnSendByte, pfnKbdMode, hOutput);
}

KXWINUTL_API EmulationState* EmuInitEmulation2(uint16_t usTop, uint16_t usLeft, uint16_t usRows, uint16_t usCols,
                                               int16_t sEmulation, const EmuCallbacks* pCallbacks, HVIO hOutput,
                                               uintptr_t ulUser)
{
    EmulationState* st = create(usTop, usLeft, usRows, usCols, sEmulation, nullptr, nullptr, hOutput);
    if (!st || !pCallbacks)
        return st;
    st->pfnSendByte2 = pCallbacks->pfnSendByte;
    st->pfnKbdMode2 = pCallbacks->pfnKbdMode;
    st->pfnScrollNotify = pCallbacks->pfnScrollNotify;
    st->ulUser = ulUser;
    if (isVT100(st) && st->pfnKbdMode2) {
        kbdMode(st, EMU_KBD_KEYPAD, 0);
        kbdMode(st, EMU_KBD_CURSORKEY, 0);
        kbdMode(st, EMU_KBD_VT52, 0);
        kbdMode(st, EMU_KBD_NEWLINE, 1);
    }
    return st;
}

KXWINUTL_API void EmuCloseEmulation(EmulationState* pEmu)
{
    if (pEmu)
        destroy(pEmu);
}

KXWINUTL_API uint16_t EmuSetEmulation(EmulationState* pEmu, int16_t sEmulation)
{
    if (!pEmu || sEmulation < 0 || sEmulation >= kEmulationCount)
        return 0;
    if (isVT100(pEmu))
        printerClose(pEmu);
    pEmu->sEmulation = sEmulation;
    reset(pEmu);
    return 1;
}

KXWINUTL_API uint16_t EmuSetEmulationWindow(EmulationState* pEmu, uint16_t usTop, uint16_t usLeft, uint16_t usRows,
                                            uint16_t usCols)
{
    return pEmu && setWindow(pEmu, usTop, usLeft, usRows, usCols) ? 1 : 0;
}

KXWINUTL_API void EmuPutChar(EmulationState* pEmu, uint8_t bByte)
{
    if (pEmu)
        pEmu->pfnState(pEmu, bByte);
}

KXWINUTL_API void EmuPutString(EmulationState* pEmu, const uint8_t* pbBytes, uint32_t cb)
{
    if (!pEmu || !pbBytes)
        return;
    const uint8_t* p = pbBytes;
    const uint8_t* end = pbBytes + cb;
    while (p < end) {
        StateFn state = pEmu->pfnState;
        if (state == stateGround && *p >= 32) {
            // A run of printable bytes goes straight into the cells; the byte that reaches the
            // last column takes the ordinary way, which knows about wrapping.
            p = writePrintableRun(pEmu, p, end);
            if (p == end)
                break;
        } else if (state == stateCsi && *p >= '0' && *p <= '9') {
            addDigit(pEmu, uint8_t(*p++ - '0'));
            continue;
        }
        pEmu->pfnState(pEmu, *p++);
    }
}

KXWINUTL_API int16_t EmuQueryEmulation(EmulationState* pEmu) { return pEmu ? pEmu->sEmulation : int16_t(-1); }

KXWINUTL_API uint16_t EmuCurEmulation(EmulationState* pEmu, int16_t* psEmulation)
{
    if (!pEmu || !psEmulation)
        return 87;
    *psEmulation = pEmu->sEmulation;
    return 0;
}

KXWINUTL_API uint16_t EmuEnumEmulations(void) { return kEmulationCount; }

KXWINUTL_API uint16_t EmuGetName(int16_t sEmulation, uint16_t* pcbLength, char* pszBuffer)
{
    if (sEmulation < 0 || sEmulation >= kEmulationCount || !pcbLength)
        return 87;
    const char* name = kNames[sEmulation];
    uint16_t needed = uint16_t(std::strlen(name) + 1);
    if (*pcbLength == 0) {
        *pcbLength = needed;
        return 0;
    }
    if (*pcbLength < needed) {
        *pcbLength = needed;
        return 122;
    }
    if (!pszBuffer)
        return 87;
    std::memcpy(pszBuffer, name, needed);
    *pcbLength = needed;
    return 0;
}

KXWINUTL_API uint16_t EmuGetCurName(EmulationState* pEmu, uint16_t* pcbLength, char* pszBuffer)
{
    if (!pEmu)
        return 87;
    return EmuGetName(pEmu->sEmulation, pcbLength, pszBuffer);
}

KXWINUTL_API void EmuSetEnqString(EmulationState* pEmu, const char* pszAnswerback)
{
    if (pEmu)
        pEmu->pszAnswerback = pszAnswerback;
}

KXWINUTL_API uint16_t EmuSetCurs(EmulationState* pEmu, int16_t sRow, int16_t sCol)
{
    return pEmu && setCursor(pEmu, sRow, sCol) ? 1 : 0;
}

KXWINUTL_API void EmuGetCurs(EmulationState* pEmu, uint16_t* pusRow, uint16_t* pusCol)
{
    if (!pEmu)
        return;
    if (pusRow)
        *pusRow = pEmu->usCurRow;
    if (pusCol)
        *pusCol = pEmu->usCurCol;
}

KXWINUTL_API void EmuClrHome(EmulationState* pEmu)
{
    if (pEmu)
        clearHome(pEmu);
}

KXWINUTL_API void EmuShowBuf(EmulationState* pEmu)
{
    if (!pEmu)
        return;
    void* buffer = nullptr;
    uint16_t length = 0;
    outGetBuf(pEmu, &buffer, &length);
    outShowBuf(pEmu, 0, length);
}

KXWINUTL_API uint16_t EmuCurUpdate(EmulationState* pEmu, uint16_t fTrack)
{
    if (!pEmu)
        return 0;
    uint16_t old = pEmu->fTrackCursor;
    pEmu->fTrackCursor = fTrack != 0;
    trackCursor(pEmu);
    return old;
}

KXWINUTL_API uint16_t EmuVTDfltAttr(uint16_t usAttr)
{
    uint16_t old = g_vtDefaultAttr;
    g_vtDefaultAttr = usAttr;
    return old;
}

KXWINUTL_API void EmuDecReqParms(EmulationState* pEmu, uint32_t ulSpeed, uint16_t usParity, uint16_t usDataBits)
{
    if (!pEmu)
        return;
    uint16_t speed = 0;
    for (const SpeedCode& s : kSpeedCodes)
        if (s.speed == ulSpeed)
            speed = s.code;
    uint16_t parity = usParity == 1 ? 4 : usParity == 2 ? 5 : 1;
    uint16_t bits = usDataBits == 8 ? 1 : 2;
    pEmu->usReqParms = uint16_t((pEmu->usReqParms & 0x8000) | speed | (parity << 8) | (bits << 12));
}

KXWINUTL_API uint16_t EmuSetVT100Printer(EmulationState* pEmu, const char* pszPrinter)
{
    if (!pEmu || !isVT100(pEmu))
        return 0xFFFF;
    if (!pszPrinter || !*pszPrinter) {
        // A file still open under the old name is closed with it: nothing could close it later.
        printerClose(pEmu);
        pEmu->pszPrinter = nullptr;
        pEmu->fbPrinter &= uint16_t(~kPrinterAuto);
        return 0;
    }
    if (printerIsOpen(pEmu)) {
        printerClose(pEmu);
        pEmu->pszPrinter = pszPrinter;
        if (!printerOpen(pEmu)) {
            pEmu->pszPrinter = nullptr;
            pEmu->fbPrinter &= uint16_t(~kPrinterAuto);
            return 0xFFFF;
        }
    }
    pEmu->pszPrinter = pszPrinter;
    return 0;
}

} // extern "C"
