// Answers to the host, keyboard-mode reports, the bell and the character sets.
#include "emu/engine.h"

#include <array>
#include <cstdio>
#include <unistd.h>

namespace kxwinutl::emu {

uint16_t g_vtDefaultAttr = 0xFFFF;

bool hasHostOutput(const EmulationState* st) { return st->pfnSendByte2 || st->pfnSendByte; }

void sendByte(EmulationState* st, uint8_t b)
{
    if (st->pfnSendByte2)
        st->pfnSendByte2(b, st->ulUser);
    else if (st->pfnSendByte)
        st->pfnSendByte(b);
}

void sendBytes(EmulationState* st, std::string_view bytes)
{
    for (char c : bytes)
        sendByte(st, uint8_t(c));
}

void sendNumber(EmulationState* st, unsigned value)
{
    char digits[12];
    int n = std::snprintf(digits, sizeof digits, "%u", value);
    sendBytes(st, std::string_view(digits, size_t(n)));
}

// Keyboard modes go to the application's callback when it gave one; otherwise the engine keeps
// them in the record for the keyboard translation.
void kbdMode(EmulationState* st, uint16_t code, uint16_t value)
{
    if (st->pfnKbdMode) {
        st->pfnKbdMode(code, value);
        return;
    }
    if (st->pfnKbdMode2) {
        st->pfnKbdMode2(code, value, st->ulUser);
        return;
    }
    switch (code) {
    case EMU_KBD_KEYPAD: kbdSetKeyPad(st, value != 0); break;
    case EMU_KBD_CURSORKEY: kbdSetCursorKey(st, value != 0); break;
    case EMU_KBD_VT52: kbdSetVT52Keys(st, value != 0); break;
    case EMU_KBD_NEWLINE: kbdSetNewLine(st, value != 0); break;
    default: break;
    }
}

// The bell rings on the process's terminal when there is one; a library must not write into
// output that is not a terminal.
void beep()
{
    static const bool terminal = isatty(STDERR_FILENO) == 1;
    if (terminal) {
        ssize_t ignored = write(STDERR_FILENO, "\a", 1);
        (void)ignored;
    }
}

namespace {

// Line drawing: bytes 95 to 126 become these PC code page 437 codes.
constexpr std::array<uint8_t, 32> kLineDrawing = {
    0x20, 0x04, 0xB0, 0x09, 0x0C, 0x0D, 0x0A, 0xF8, 0xF1, 0x12, 0x0B, 0xD9, 0xBF, 0xDA, 0xC0, 0xC5,
    0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC3, 0xB4, 0xC1, 0xC2, 0xB3, 0xF3, 0xF2, 0xE3, 0xD8, 0x9C, 0xF9,
};

} // namespace

uint8_t translateSet(uint8_t set, uint8_t b)
{
    if (set == kCharsetUk)
        return b == '#' ? 0x9C : b;
    if (set == kCharsetLineDrawing && b >= 95 && b <= 126)
        return kLineDrawing[b - 95];
    return b;
}

void swapColours(uint8_t& attr) { attr = uint8_t((attr & 0x88) | ((attr & 0x07) << 4) | ((attr >> 4) & 0x07)); }

} // namespace kxwinutl::emu
