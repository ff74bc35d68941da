// Exported keyboard calls: translation of a key in the emulation's current keyboard mode, and
// the four setters an application uses when it keeps the modes itself (it gave a
// keyboard-mode callback, so the engine reports the host's requests instead of applying them).
#include "emu/emu_state.h"
#include "emu/keyboard.h"

using namespace kxwinutl;

KXWINUTL_API uint16_t EmuGetKbdXlat(EmulationState* pEmu, uint8_t chChar, uint8_t chScan, uint16_t* pcbLength,
                                    char* pBuffer)
{
    if (pEmu == nullptr)
        return kbd::kStatusInvalidParameter;
    const auto text = kbd::translateKey(pEmu->sEmulation, pEmu->fbKeyboard, chChar, chScan);
    if (!text)
        return kbd::kKeyNoEntry;
    return kbd::handOverText(*text, pcbLength, pBuffer);
}

KXWINUTL_API uint16_t EmuSetVT100CursorKey(EmulationState* pEmu, uint16_t fApplication)
{
    if (pEmu == nullptr)
        return kbd::kStatusInvalidParameter;
    emu::kbdSetCursorKey(pEmu, fApplication != 0);
    return kbd::kStatusOk;
}

KXWINUTL_API uint16_t EmuSetVT100KeyPad(EmulationState* pEmu, uint16_t fNumeric)
{
    if (pEmu == nullptr)
        return kbd::kStatusInvalidParameter;
    emu::kbdSetKeyPad(pEmu, fNumeric != 0);
    return kbd::kStatusOk;
}

KXWINUTL_API uint16_t EmuSetVT52CursorKey(EmulationState* pEmu, uint16_t fVT52)
{
    if (pEmu == nullptr)
        return kbd::kStatusInvalidParameter;
    emu::kbdSetVT52Keys(pEmu, fVT52 != 0);
    return kbd::kStatusOk;
}

KXWINUTL_API uint16_t EmuSetKbdNewLine(EmulationState* pEmu, uint16_t fNewLine)
{
    if (pEmu == nullptr)
        return kbd::kStatusInvalidParameter;
    emu::kbdSetNewLine(pEmu, fNewLine != 0);
    return kbd::kStatusOk;
}
