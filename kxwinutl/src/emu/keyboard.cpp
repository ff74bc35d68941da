#include "emu/keyboard.h"

#include <algorithm>

namespace kxwinutl::kbd {

namespace {

const BlockKey* findBlockKey(std::span<const BlockKey> table, uint8_t scan)
{
    const auto it = std::ranges::find(table, scan, &BlockKey::bScan);
    return it == table.end() ? nullptr : &*it;
}

const OperatorKey* findOperatorKey(std::span<const OperatorKey> table, uint8_t ch, uint8_t scan)
{
    const auto it = std::ranges::find_if(
        table, [&](const OperatorKey& key) { return static_cast<uint8_t>(key.ch) == ch && key.bScan == scan; });
    return it == table.end() ? nullptr : &*it;
}

// In application cursor-key mode a VT100 sends its cursor and editing strings with the
// SS3 introducer: every ESC [ becomes ESC O (control-PgDn has two of them). Strings that do
// not start with ESC [ (the single DEL of the Del key, the VT52 strings) are sent unchanged.
void toApplicationCursorKeys(std::string& text)
{
    if (!text.starts_with("\033["))
        return;
    for (std::size_t at = text.find("\033["); at != std::string::npos; at = text.find("\033[", at + 2)) {
        text[at + 1] = 'O';
    }
}

std::optional<std::string> keypadString(int emulation, uint8_t fbKeyboard, const KeyTableSet& tables, uint8_t scan)
{
    if (emulation == kEmulationVt100 && (fbKeyboard & kKeypadNumeric) != 0) {
        if (const BlockKey* digit = findBlockKey(kKeypadDigits, scan))
            return digit->pszText;
    }
    if (const BlockKey* key = findBlockKey(tables.keypad, scan))
        return key->pszText;
    return std::nullopt;
}

std::optional<std::string> greyBlockString(int emulation, uint8_t fbKeyboard, const KeyTableSet& tables, uint8_t scan)
{
    const BlockKey* key = findBlockKey(tables.greyBlock, scan);
    if (key == nullptr)
        return std::nullopt;
    std::string text = key->pszText;
    if (emulation == kEmulationVt100 && (fbKeyboard & kCursorKeysApplication) != 0) {
        toApplicationCursorKeys(text);
    }
    return text;
}

std::optional<std::string> operatorString(uint8_t fbKeyboard, const KeyTableSet& tables, uint8_t ch, uint8_t scan)
{
    const OperatorKey* key = findOperatorKey(tables.operators, ch, scan);
    if (key == nullptr)
        return std::nullopt;
    return (fbKeyboard & kKeypadNumeric) != 0 ? key->pszNumeric : key->pszApplication;
}

} // namespace

const KeyTableSet* keyTablesFor(int emulation, uint8_t fbKeyboard)
{
    switch (emulation) {
    case kEmulationTty: return &kTtyTables;
    case kEmulationAnsiBbs:
    case kEmulationAnsiExt:
    case kEmulationAvatar: return &kAnsiTables;
    case kEmulationVt100: return (fbKeyboard & kVt52Keys) != 0 ? &kVt52Tables : &kVt100Tables;
    case kEmulationIbm3101: return &kIbm3101Tables;
    default: return nullptr;
    }
}

std::optional<std::string> translateKey(int emulation, uint8_t fbKeyboard, uint8_t ch, uint8_t scan)
{
    const KeyTableSet* tables = keyTablesFor(emulation, fbKeyboard);
    if (tables == nullptr)
        return std::nullopt;
    switch (ch) {
    case kKeypadOrFunctionKey: return keypadString(emulation, fbKeyboard, *tables, scan);
    case kGreyBlockKey: return greyBlockString(emulation, fbKeyboard, *tables, scan);
    default: return operatorString(fbKeyboard, *tables, ch, scan);
    }
}

} // namespace kxwinutl::kbd
