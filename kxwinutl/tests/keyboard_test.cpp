// Key translation of every emulation in every keyboard mode, checked against the terminals'
// key tables written out below in the notation of their manuals ("ESC [ A"; "—" for a key
// the emulation has no string for), and the hand-over of the strings to the caller.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "emu/keyboard.h"

namespace kxwinutl::kbd {
namespace {

constexpr const char* kNone = "—";

// "ESC [ 2 J" -> the bytes; tokens are ESC, CR, DEL or single characters.
std::optional<std::string> bytesOf(const char* notation)
{
    if (std::strcmp(notation, kNone) == 0)
        return std::nullopt;
    std::istringstream in(notation);
    std::string out;
    for (std::string token; in >> token;) {
        if (token == "ESC")
            out += '\033';
        else if (token == "CR")
            out += '\r';
        else if (token == "DEL")
            out += '\177';
        else if (token.size() == 1)
            out += token;
        else
            ADD_FAILURE() << "bad token in key notation: " << token;
    }
    return out;
}

// Shows a key string in the same notation, so failures read like the tables.
std::string notationOf(const std::optional<std::string>& bytes)
{
    if (!bytes)
        return kNone;
    std::string out;
    for (char c : *bytes) {
        if (!out.empty())
            out += ' ';
        if (c == '\033')
            out += "ESC";
        else if (c == '\r')
            out += "CR";
        else if (c == '\177')
            out += "DEL";
        else
            out += c;
    }
    return out;
}

std::string hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// A keyboard state to translate in: emulation number and mode bits.
struct Mode {
    const char* label;
    int emulation;
    uint8_t fbKeyboard;
};

// ---------------------------------------------------------------------------------------------
// Grey cursor and editing block (character 0xE0)

struct GreyRow {
    uint8_t scan;
    const char* ansi;      // ANSI-BBS, ANSI-EXT, AVATAR
    const char* vt100;     // VT100, cursor keys in cursor mode
    const char* vt100Appl; // VT100, cursor keys in application mode
    const char* vt52;
    const char* ibm3101;
};

constexpr GreyRow kGreyTable[] = {
    // scan  ANSI             VT100            VT100 application  VT52     IBM 3101
    {0x47, "ESC [ H", "ESC [ H", "ESC O H", kNone, "ESC H"},
    {0x4F, "ESC [ K", "ESC [ K", "ESC O K", kNone, "ESC I"},
    {0x49, "ESC [ E", "ESC [ E", "ESC O E", kNone, kNone},
    {0x51, "ESC [ F", "ESC [ F", "ESC O F", kNone, kNone},
    {0x4B, "ESC [ D", "ESC [ D", "ESC O D", "ESC D", "ESC D"},
    {0x4D, "ESC [ C", "ESC [ C", "ESC O C", "ESC C", "ESC C"},
    {0x48, "ESC [ A", "ESC [ A", "ESC O A", "ESC A", "ESC A"},
    {0x50, "ESC [ B", "ESC [ B", "ESC O B", "ESC B", "ESC B"},
    {0x77, "ESC [ L", "ESC [ L", "ESC O L", kNone, kNone},
    {0x75, "ESC [ N", "ESC [ N", "ESC O N", kNone, "ESC J"},
    {0x84, "ESC [ M", "ESC [ M", "ESC O M", kNone, "ESC K"},
    {0x76, "ESC [ H ESC [ 2 J", "ESC [ H ESC [ 2 J", "ESC O H ESC O 2 J", kNone, "ESC L"},
    {0x53, "DEL", "DEL", "DEL", kNone, kNone},
};

struct GreyColumn {
    Mode mode;
    const char* GreyRow::*expected;
};

const GreyColumn kGreyColumns[] = {
    {{"ANSI-BBS", kEmulationAnsiBbs, 0}, &GreyRow::ansi},
    {{"ANSI-EXT", kEmulationAnsiExt, 0}, &GreyRow::ansi},
    {{"AVATAR", kEmulationAvatar, 0}, &GreyRow::ansi},
    {{"ANSI-BBS, every mode bit set", kEmulationAnsiBbs, 0x0F}, &GreyRow::ansi},
    {{"VT100 after reset", kEmulationVt100, kKeyboardNewLine}, &GreyRow::vt100},
    {{"VT100 numeric keypad", kEmulationVt100, kKeypadNumeric}, &GreyRow::vt100},
    {{"VT100 application cursor keys", kEmulationVt100, kCursorKeysApplication}, &GreyRow::vt100Appl},
    {{"VT100 application cursor keys, numeric keypad", kEmulationVt100, kCursorKeysApplication | kKeypadNumeric},
     &GreyRow::vt100Appl},
    {{"VT52", kEmulationVt100, kVt52Keys}, &GreyRow::vt52},
    {{"VT52 numeric keypad", kEmulationVt100, kVt52Keys | kKeypadNumeric}, &GreyRow::vt52},
    // The application may set cursor-key mode while the VT52 tables are in use; VT52
    // strings do not start with ESC [ and must go out unchanged.
    {{"VT52 with application cursor keys", kEmulationVt100, kVt52Keys | kCursorKeysApplication}, &GreyRow::vt52},
    {{"IBM 3101", kEmulationIbm3101, 0}, &GreyRow::ibm3101},
    {{"IBM 3101, every mode bit set", kEmulationIbm3101, 0x0F}, &GreyRow::ibm3101},
};

const GreyRow* greyRow(unsigned scan)
{
    for (const GreyRow& row : kGreyTable) {
        if (row.scan == scan)
            return &row;
    }
    return nullptr;
}

// Every scan code, so that a key missing from a table and a key that should have no entry
// are both caught.
TEST(KeyboardTranslation, GreyBlockKeysOfEveryEmulationAndMode)
{
    for (const GreyColumn& column : kGreyColumns) {
        SCOPED_TRACE(column.mode.label);
        for (unsigned scan = 0; scan <= 0xFF; ++scan) {
            SCOPED_TRACE("scan " + hex(scan));
            const GreyRow* row = greyRow(scan);
            const char* expected = row != nullptr ? row->*column.expected : kNone;
            EXPECT_EQ(notationOf(translateKey(column.mode.emulation, column.mode.fbKeyboard, kGreyBlockKey,
                                              static_cast<uint8_t>(scan))),
                      notationOf(bytesOf(expected)));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Numeric keypad with NumLock off and function keys (character 0)

struct KeypadRow {
    uint8_t scan;
    const char* ansi;
    const char* vt100; // VT100 keypad in application mode
    const char* vt52;
    const char* ibm3101;
    const char* numeric; // VT100 and VT52 keypad in numeric mode, tried first
};

constexpr KeypadRow kKeypadTable[] = {
    // scan  ANSI                 VT100 appl.  VT52       IBM 3101     numeric
    {0x47, "ESC [ H", "ESC O w", "ESC ? w", "ESC H", "7"},
    {0x4F, "ESC [ K", "ESC O q", "ESC ? q", "ESC I", "1"},
    {0x49, "ESC [ E", "ESC O y", "ESC ? y", kNone, "9"},
    {0x51, "ESC [ F", "ESC O s", "ESC ? s", kNone, "3"},
    {0x4B, "ESC [ D", "ESC O t", "ESC ? t", "ESC D", "4"},
    {0x4D, "ESC [ C", "ESC O v", "ESC ? v", "ESC C", "6"},
    {0x48, "ESC [ A", "ESC O x", "ESC ? x", "ESC A", "8"},
    {0x50, "ESC [ B", "ESC O r", "ESC ? r", "ESC B", "2"},
    {0x4C, kNone, "ESC O u", "ESC ? u", kNone, "5"},
    {0x52, kNone, "ESC O p", "ESC ? p", kNone, "0"},
    {0x53, "DEL", "ESC O n", "ESC ? n", kNone, "."},
    {0x77, "ESC [ L", kNone, kNone, kNone, kNone},
    {0x75, "ESC [ N", kNone, kNone, "ESC J", kNone},
    {0x84, "ESC [ M", kNone, kNone, "ESC K", kNone},
    {0x76, "ESC [ H ESC [ 2 J", kNone, kNone, "ESC L", kNone},
    {0x3B, kNone, "ESC O P", "ESC P", "ESC a CR", kNone},
    {0x3C, kNone, "ESC O Q", "ESC Q", "ESC b CR", kNone},
    {0x3D, kNone, "ESC O R", "ESC R", "ESC c CR", kNone},
    {0x3E, kNone, "ESC O S", "ESC S", "ESC d CR", kNone},
    {0x3F, kNone, kNone, kNone, "ESC e CR", kNone},
    {0x40, kNone, kNone, kNone, "ESC f CR", kNone},
    {0x41, kNone, kNone, kNone, "ESC g CR", kNone},
    {0x42, kNone, kNone, kNone, "ESC h CR", kNone},
};

struct KeypadColumn {
    Mode mode;
    const char* KeypadRow::*first;    // tried first (null: none)
    const char* KeypadRow::*expected; // used when the first column has no entry
};

const KeypadColumn kKeypadColumns[] = {
    {{"ANSI-BBS", kEmulationAnsiBbs, 0}, nullptr, &KeypadRow::ansi},
    {{"ANSI-EXT", kEmulationAnsiExt, 0}, nullptr, &KeypadRow::ansi},
    {{"AVATAR", kEmulationAvatar, 0}, nullptr, &KeypadRow::ansi},
    // Only VT100 has a numeric keypad mode.
    {{"ANSI-BBS, every mode bit set", kEmulationAnsiBbs, 0x0F}, nullptr, &KeypadRow::ansi},
    {{"VT100 after reset", kEmulationVt100, kKeyboardNewLine}, nullptr, &KeypadRow::vt100},
    {{"VT100 application cursor keys", kEmulationVt100, kCursorKeysApplication}, nullptr, &KeypadRow::vt100},
    {{"VT100 numeric keypad", kEmulationVt100, kKeypadNumeric}, &KeypadRow::numeric, &KeypadRow::vt100},
    {{"VT52", kEmulationVt100, kVt52Keys}, nullptr, &KeypadRow::vt52},
    {{"VT52 numeric keypad", kEmulationVt100, kVt52Keys | kKeypadNumeric}, &KeypadRow::numeric, &KeypadRow::vt52},
    {{"IBM 3101", kEmulationIbm3101, 0}, nullptr, &KeypadRow::ibm3101},
    {{"IBM 3101, every mode bit set", kEmulationIbm3101, 0x0F}, nullptr, &KeypadRow::ibm3101},
};

const KeypadRow* keypadRow(unsigned scan)
{
    for (const KeypadRow& row : kKeypadTable) {
        if (row.scan == scan)
            return &row;
    }
    return nullptr;
}

TEST(KeyboardTranslation, KeypadAndFunctionKeysOfEveryEmulationAndMode)
{
    for (const KeypadColumn& column : kKeypadColumns) {
        SCOPED_TRACE(column.mode.label);
        for (unsigned scan = 0; scan <= 0xFF; ++scan) {
            SCOPED_TRACE("scan " + hex(scan));
            const char* expected = kNone;
            if (const KeypadRow* row = keypadRow(scan)) {
                if (column.first != nullptr)
                    expected = row->*column.first;
                if (std::strcmp(expected, kNone) == 0)
                    expected = row->*column.expected;
            }
            EXPECT_EQ(notationOf(translateKey(column.mode.emulation, column.mode.fbKeyboard, kKeypadOrFunctionKey,
                                              static_cast<uint8_t>(scan))),
                      notationOf(bytesOf(expected)));
        }
    }
}

TEST(KeyboardTranslation, TtyHasNoKeypadOrGreyBlockKeys)
{
    for (uint8_t fbKeyboard : {0x00, 0x0F}) {
        for (unsigned scan = 0; scan <= 0xFF; ++scan) {
            SCOPED_TRACE("scan " + hex(scan));
            const auto s = static_cast<uint8_t>(scan);
            EXPECT_FALSE(translateKey(kEmulationTty, fbKeyboard, kKeypadOrFunctionKey, s));
            EXPECT_FALSE(translateKey(kEmulationTty, fbKeyboard, kGreyBlockKey, s));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Grey operator keys (their own character; character and scan code must both match)

struct OperatorRow {
    char ch;
    uint8_t scan;
    uint8_t mainKeyboardScan; // the same character typed elsewhere: never translated
    const char* ansi;         // TTY, ANSI-BBS, ANSI-EXT, AVATAR
    const char* vt100Appl;
    const char* vt100Numeric;
    const char* vt52Appl;
    const char* vt52Numeric;
    const char* ibm3101;
};

constexpr OperatorRow kOperatorTable[] = {
    // key          main  ANSI  VT100 appl. numeric VT52 appl. numeric IBM 3101
    {'/', 0xE0, 0x35, "/", "/", "/", "/", "/", kNone},
    {'*', 0x37, 0x09, "*", "ESC O l", ",", "ESC ? l", ",", kNone},
    {'-', 0x4A, 0x0C, "-", "ESC O m", "-", "ESC ? m", "-", kNone},
    {'+', 0x4E, 0x0D, "+", "+", "+", "+", "+", kNone},
    {'\r', 0xE0, 0x1C, "CR", "ESC O M", "CR", "ESC ? M", "CR", kNone},
};

struct OperatorColumn {
    Mode mode;
    const char* OperatorRow::*expected;
};

const OperatorColumn kOperatorColumns[] = {
    {{"TTY", kEmulationTty, 0}, &OperatorRow::ansi},
    {{"TTY, every mode bit set", kEmulationTty, 0x0F}, &OperatorRow::ansi},
    {{"ANSI-BBS", kEmulationAnsiBbs, 0}, &OperatorRow::ansi},
    {{"ANSI-EXT", kEmulationAnsiExt, kKeypadNumeric}, &OperatorRow::ansi},
    {{"AVATAR", kEmulationAvatar, 0}, &OperatorRow::ansi},
    {{"VT100 application keypad", kEmulationVt100, 0}, &OperatorRow::vt100Appl},
    {{"VT100 application keypad and cursor keys", kEmulationVt100, kCursorKeysApplication}, &OperatorRow::vt100Appl},
    {{"VT100 numeric keypad", kEmulationVt100, kKeypadNumeric | kKeyboardNewLine}, &OperatorRow::vt100Numeric},
    {{"VT52 application keypad", kEmulationVt100, kVt52Keys}, &OperatorRow::vt52Appl},
    {{"VT52 numeric keypad", kEmulationVt100, kVt52Keys | kKeypadNumeric}, &OperatorRow::vt52Numeric},
    {{"IBM 3101", kEmulationIbm3101, 0}, &OperatorRow::ibm3101},
    {{"IBM 3101 numeric keypad", kEmulationIbm3101, kKeypadNumeric}, &OperatorRow::ibm3101},
};

TEST(KeyboardTranslation, OperatorKeysOfEveryEmulationAndMode)
{
    for (const OperatorColumn& column : kOperatorColumns) {
        SCOPED_TRACE(column.mode.label);
        for (const OperatorRow& row : kOperatorTable) {
            SCOPED_TRACE(std::string("key ") + notationOf(std::string(1, row.ch)));
            const auto ch = static_cast<uint8_t>(row.ch);
            EXPECT_EQ(notationOf(translateKey(column.mode.emulation, column.mode.fbKeyboard, ch, row.scan)),
                      notationOf(bytesOf(row.*column.expected)));
            EXPECT_EQ(notationOf(translateKey(column.mode.emulation, column.mode.fbKeyboard, ch, row.mainKeyboardScan)),
                      kNone);
        }
    }
}

TEST(KeyboardTranslation, OrdinaryCharactersHaveNoEntry)
{
    struct Key {
        uint8_t ch;
        uint8_t scan;
    };
    const Key keys[] = {{'a', 0x1E}, {'A', 0x1E}, {'7', 0x08}, {'7', 0x47}, {0x1B, 0x01}, {'\r', 0x1C}, {0xE0, 0x00}};
    for (int emulation = kEmulationTty; emulation <= kEmulationAvatar; ++emulation) {
        for (uint8_t fbKeyboard : {0x00, 0x02, 0x04, 0x07}) {
            for (const Key& key : keys) {
                SCOPED_TRACE("emulation " + std::to_string(emulation) + " mode " + hex(fbKeyboard) + " character " +
                             hex(key.ch) + " scan " + hex(key.scan));
                EXPECT_FALSE(translateKey(emulation, fbKeyboard, key.ch, key.scan));
            }
        }
    }
}

TEST(KeyboardTranslation, UnknownEmulationHasNoKeys)
{
    EXPECT_FALSE(translateKey(6, 0, kGreyBlockKey, 0x48));
    EXPECT_FALSE(translateKey(-1, 0, kKeypadOrFunctionKey, 0x48));
    EXPECT_FALSE(translateKey(6, 0, '*', 0x37));
}

// Regression: rewriting the "second byte" of the one-byte Del string in application
// cursor-key mode used to overwrite its terminating zero.
TEST(KeyboardTranslation, ApplicationCursorKeysLeaveGreyDelIntact)
{
    const auto text = translateKey(kEmulationVt100, kCursorKeysApplication, kGreyBlockKey, 0x53);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::string("\177"));

    std::array<char, 4> buffer;
    buffer.fill('#');
    uint16_t length = 2;
    ASSERT_EQ(handOverText(*text, &length, buffer.data()), kStatusOk);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(std::string(buffer.data(), 4), std::string("\177\0##", 4));
}

// ---------------------------------------------------------------------------------------------
// Hand-over to the caller's buffer

TEST(KeyboardHandOver, LengthZeroOnlyAsksForTheSize)
{
    std::array<char, 8> buffer;
    buffer.fill('#');
    uint16_t length = 0;
    EXPECT_EQ(handOverText("\033[A", &length, buffer.data()), kStatusOk);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::string(buffer.data(), 8), "########");

    length = 0;
    EXPECT_EQ(handOverText("\033[A", &length, nullptr), kStatusOk);
    EXPECT_EQ(length, 4);
}

TEST(KeyboardHandOver, TooSmallGives122AndTheSizeWithoutCopying)
{
    for (uint16_t given : {1, 3}) {
        SCOPED_TRACE(given);
        std::array<char, 8> buffer;
        buffer.fill('#');
        uint16_t length = given;
        EXPECT_EQ(handOverText("\033[A", &length, buffer.data()), kStatusBufferTooSmall);
        EXPECT_EQ(length, 4);
        EXPECT_EQ(std::string(buffer.data(), 8), "########");
    }
}

TEST(KeyboardHandOver, NullBufferOrLengthGives87)
{
    uint16_t length = 4;
    EXPECT_EQ(handOverText("\033[A", &length, nullptr), kStatusInvalidParameter);
    std::array<char, 8> buffer{};
    EXPECT_EQ(handOverText<uint16_t>("\033[A", nullptr, buffer.data()), kStatusInvalidParameter);
}

TEST(KeyboardHandOver, CopiesTextAndZeroAndNothingMore)
{
    for (uint16_t given : {4, 8}) {
        SCOPED_TRACE(given);
        std::array<char, 8> buffer;
        buffer.fill('#');
        uint16_t length = given;
        EXPECT_EQ(handOverText("\033[A", &length, buffer.data()), kStatusOk);
        EXPECT_EQ(length, 4);
        EXPECT_EQ(std::string(buffer.data(), 8), std::string("\033[A\0####", 8));
    }
}

TEST(KeyboardHandOver, LongestStringFitsExactly)
{
    const auto text = translateKey(kEmulationAnsiBbs, 0, kGreyBlockKey, 0x76);
    ASSERT_TRUE(text);
    std::array<char, 8> buffer;
    uint16_t length = 0;
    ASSERT_EQ(handOverText(*text, &length, buffer.data()), kStatusOk);
    ASSERT_EQ(length, 8);
    EXPECT_EQ(handOverText(*text, &length, buffer.data()), kStatusOk);
    EXPECT_STREQ(buffer.data(), "\033[H\033[2J");
}

} // namespace
} // namespace kxwinutl::kbd
