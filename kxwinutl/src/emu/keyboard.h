// Keyboard translation: the string an emulation sends to the host for a key event, given as
// the platform reports it (a character code and a scan code), and the hand-over of that string
// to the caller's buffer with the size-query protocol of the library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "emu/keyboard_tables.h"
#include "kxwinutl/emu.h"

namespace kxwinutl::kbd {

// Keyboard mode bits (the emulation's fbKeyboard).
inline constexpr uint8_t kCursorKeysApplication = EMU_KBD_APPCURSOR; // cursor keys send ESC O x
inline constexpr uint8_t kKeypadNumeric = EMU_KBD_NUMPAD;            // keypad sends digits
inline constexpr uint8_t kVt52Keys = EMU_KBD_VT52KEYS;               // VT100 uses its VT52 tables
inline constexpr uint8_t kKeyboardNewLine = EMU_KBD_NEWLINEMODE;     // for the application only

// Emulation numbers as far as the translation tells them apart.
inline constexpr int kEmulationTty = EMU_TTY;
inline constexpr int kEmulationAnsiBbs = EMU_ANSIBBS;
inline constexpr int kEmulationAnsiExt = EMU_ANSIEXT;
inline constexpr int kEmulationVt100 = EMU_VT100;
inline constexpr int kEmulationIbm3101 = EMU_IBM3101;
inline constexpr int kEmulationAvatar = EMU_AVATAR;

// Character codes that mark a key without a character of its own.
inline constexpr uint8_t kKeypadOrFunctionKey = 0x00;
inline constexpr uint8_t kGreyBlockKey = 0xE0;

// Results of the hand-over.
inline constexpr uint16_t kKeyNoEntry = 0xFFFF;
inline constexpr uint16_t kStatusOk = 0;
inline constexpr uint16_t kStatusInvalidParameter = 87;
inline constexpr uint16_t kStatusBufferTooSmall = 122;

// The tables an emulation translates with in the given keyboard mode; null for a number
// that names no emulation.
const KeyTableSet* keyTablesFor(int emulation, uint8_t fbKeyboard);

// The string sent for the key, or nothing when the emulation has no entry for it (the
// application then sends the character itself, or nothing).
std::optional<std::string> translateKey(int emulation, uint8_t fbKeyboard, uint8_t ch, uint8_t scan);

// Hands text over the way every text query of the library does: *pLength 0 only asks for
// the size needed (text length + 1); a smaller length gives 122 and the size needed; a null
// buffer gives 87; otherwise the text and its terminating zero are copied, the size needed
// is stored and the result is 0.
template <typename Length>
uint16_t handOverText(std::string_view text, Length* pLength, char* pBuffer)
{
    if (pLength == nullptr)
        return kStatusInvalidParameter;
    const auto needed = static_cast<Length>(text.size() + 1);
    if (*pLength == 0) {
        *pLength = needed;
        return kStatusOk;
    }
    if (*pLength < needed) {
        *pLength = needed;
        return kStatusBufferTooSmall;
    }
    if (pBuffer == nullptr)
        return kStatusInvalidParameter;
    text.copy(pBuffer, text.size());
    pBuffer[text.size()] = '\0';
    *pLength = needed;
    return kStatusOk;
}

} // namespace kxwinutl::kbd
