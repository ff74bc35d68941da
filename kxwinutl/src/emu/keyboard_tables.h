// Key tables of the emulations: what each terminal sends for the cursor and editing keys,
// the numeric keypad and the grey operator keys. Constant data; the lookup is keyboard.cpp.
#pragma once

#include <cstdint>
#include <span>

namespace kxwinutl::kbd {

// A key of the separate grey block (character 0xE0) or of the numeric keypad with NumLock
// off and the function keys (character 0), found by its scan code alone.
struct BlockKey {
    uint8_t bScan;
    const char* pszName; // label only; the translation does not use it
    const char* pszText;
};

// A key that comes with a character of its own (the grey operator keys); the character and
// the scan code must both match. VT100 sends different strings in its two keypad modes.
struct OperatorKey {
    char ch;
    uint8_t bScan;
    const char* pszName;
    const char* pszApplication;
    const char* pszNumeric;
};

// The three tables one emulation (or VT100 in VT52 mode) translates with.
struct KeyTableSet {
    std::span<const BlockKey> greyBlock;
    std::span<const BlockKey> keypad;
    std::span<const OperatorKey> operators;
};

extern const KeyTableSet kTtyTables;
extern const KeyTableSet kAnsiTables; // ANSI-BBS, ANSI-EXT and AVATAR
extern const KeyTableSet kVt100Tables;
extern const KeyTableSet kVt52Tables;
extern const KeyTableSet kIbm3101Tables;

// Digits and point of the VT100/VT52 keypad in numeric mode, tried before the keypad table.
extern const std::span<const BlockKey> kKeypadDigits;

} // namespace kxwinutl::kbd
