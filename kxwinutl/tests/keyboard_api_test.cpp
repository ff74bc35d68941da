// The exported keyboard calls on real emulations: the host changes the keyboard modes through
// the byte stream (or the application does, through the setters, when it keeps the modes
// itself), and EmuGetKbdXlat follows them.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "kxwinutl/emu.h"
#include "support/emu_terminal.h"

namespace {

constexpr uint8_t kKeypad = 0x00;
constexpr uint8_t kGrey = 0xE0;

// Scan codes.
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kPgUp = 0x49;
constexpr uint8_t kDel = 0x53;
constexpr uint8_t kF1 = 0x3B;
constexpr uint8_t kF3 = 0x3D;
constexpr uint8_t kGreyStarScan = 0x37;
constexpr uint8_t kGreyEnterScan = 0xE0;

constexpr uint16_t kNoEntry = 0xFFFF;

// The string for a key, fetched the way an application does: ask for the size, then copy.
// "no entry" when the emulation has none.
std::string keyString(EmulationState* emu, uint8_t ch, uint8_t scan)
{
    uint16_t length = 0;
    const uint16_t rc = EmuGetKbdXlat(emu, ch, scan, &length, nullptr);
    if (rc == kNoEntry)
        return "no entry";
    EXPECT_EQ(rc, 0);
    std::string text(length, '#');
    EXPECT_EQ(EmuGetKbdXlat(emu, ch, scan, &length, text.data()), 0);
    EXPECT_EQ(text.back(), '\0');
    text.pop_back();
    return text;
}

TEST(KeyboardCalls, Vt100CursorKeyModeFromTheHost)
{
    emutest::Terminal term(EMU_VT100, 24, 80);
    EXPECT_EQ(keyString(term.emu, kGrey, kUp), "\033[A");

    term.feed("\033[?1h");
    EXPECT_EQ(keyString(term.emu, kGrey, kUp), "\033OA");
    EXPECT_EQ(keyString(term.emu, kGrey, 0x76), "\033OH\033O2J");
    EXPECT_EQ(keyString(term.emu, kGrey, kDel), "\177");
    EXPECT_EQ(keyString(term.emu, kKeypad, kUp), "\033Ox"); // keypad keys keep their strings

    term.feed("\033[?1l");
    EXPECT_EQ(keyString(term.emu, kGrey, kUp), "\033[A");
}

TEST(KeyboardCalls, Vt100KeypadModeFromTheHost)
{
    emutest::Terminal term(EMU_VT100, 24, 80);
    EXPECT_EQ(keyString(term.emu, kKeypad, kHome), "\033Ow");
    EXPECT_EQ(keyString(term.emu, '*', kGreyStarScan), "\033Ol");

    term.feed("\033>");
    EXPECT_EQ(keyString(term.emu, kKeypad, kHome), "7");
    EXPECT_EQ(keyString(term.emu, kKeypad, kF1), "\033OP");
    EXPECT_EQ(keyString(term.emu, '*', kGreyStarScan), ",");
    EXPECT_EQ(keyString(term.emu, '\r', kGreyEnterScan), "\r");

    term.feed("\033=");
    EXPECT_EQ(keyString(term.emu, kKeypad, kHome), "\033Ow");
    EXPECT_EQ(keyString(term.emu, '\r', kGreyEnterScan), "\033OM");
}

TEST(KeyboardCalls, Vt52ModeUsesItsOwnTablesUntilTheHostLeavesIt)
{
    emutest::Terminal term(EMU_VT100, 24, 80);
    term.feed("\033[?1h\033[?2l");
    EXPECT_EQ(keyString(term.emu, kGrey, kUp), "\033A");
    EXPECT_EQ(keyString(term.emu, kKeypad, kHome), "\033?w");
    EXPECT_EQ(keyString(term.emu, kGrey, kHome), "no entry");

    term.feed("\033<");
    EXPECT_EQ(keyString(term.emu, kGrey, kUp), "\033[A");
    EXPECT_EQ(keyString(term.emu, kKeypad, kHome), "\033Ow");
}

TEST(KeyboardCalls, OtherEmulationsAndSwitchingBetweenThem)
{
    emutest::Terminal term(EMU_IBM3101, 24, 80);
    EXPECT_EQ(keyString(term.emu, kKeypad, kF3), "\033c\r");
    EXPECT_EQ(keyString(term.emu, kGrey, kPgUp), "no entry");

    ASSERT_EQ(EmuSetEmulation(term.emu, EMU_ANSIBBS), 1);
    EXPECT_EQ(keyString(term.emu, kGrey, kPgUp), "\033[E");
    EXPECT_EQ(keyString(term.emu, kKeypad, kF3), "no entry");

    ASSERT_EQ(EmuSetEmulation(term.emu, EMU_TTY), 1);
    EXPECT_EQ(keyString(term.emu, kGrey, kPgUp), "no entry");
    EXPECT_EQ(keyString(term.emu, '*', kGreyStarScan), "*");
}

TEST(KeyboardCalls, KeyWithoutEntryStoresNothing)
{
    emutest::Terminal term(EMU_ANSIBBS, 24, 80);
    std::array<char, 8> buffer;
    buffer.fill('#');
    for (uint16_t given : {0, 8}) {
        uint16_t length = given;
        EXPECT_EQ(EmuGetKbdXlat(term.emu, 'a', 0x1E, &length, buffer.data()), kNoEntry);
        EXPECT_EQ(length, given);
    }
    EXPECT_EQ(std::string(buffer.data(), 8), "########");
}

TEST(KeyboardCalls, SizeQueryTooSmallAndNullBuffer)
{
    emutest::Terminal term(EMU_VT100, 24, 80);
    std::array<char, 8> buffer;
    buffer.fill('#');

    uint16_t length = 0;
    EXPECT_EQ(EmuGetKbdXlat(term.emu, kGrey, kUp, &length, buffer.data()), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::string(buffer.data(), 8), "########");

    length = 3;
    EXPECT_EQ(EmuGetKbdXlat(term.emu, kGrey, kUp, &length, buffer.data()), 122);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::string(buffer.data(), 8), "########");

    length = 4;
    EXPECT_EQ(EmuGetKbdXlat(term.emu, kGrey, kUp, &length, nullptr), 87);
    EXPECT_EQ(EmuGetKbdXlat(term.emu, kGrey, kUp, nullptr, buffer.data()), 87);

    EXPECT_EQ(EmuGetKbdXlat(term.emu, kGrey, kUp, &length, buffer.data()), 0);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::string(buffer.data(), 8), std::string("\033[A\0####", 8));
}

// Regression: in application cursor-key mode the one-byte Del string came back with its
// terminating zero overwritten by 'O'.
TEST(KeyboardCalls, GreyDelInApplicationCursorKeyModeIsOneDel)
{
    emutest::Terminal term(EMU_VT100, 24, 80);
    term.feed("\033[?1h");
    std::array<char, 4> buffer;
    buffer.fill('#');
    uint16_t length = 0;
    ASSERT_EQ(EmuGetKbdXlat(term.emu, kGrey, kDel, &length, buffer.data()), 0);
    ASSERT_EQ(length, 2);
    ASSERT_EQ(EmuGetKbdXlat(term.emu, kGrey, kDel, &length, buffer.data()), 0);
    EXPECT_EQ(std::string(buffer.data(), 4), std::string("\177\0##", 4));
}

// With a keyboard-mode callback the host's requests only reach the application; the
// translation follows the modes the application sets.
TEST(KeyboardCalls, ApplicationKeepsTheModesThroughTheSetters)
{
    emutest::Terminal term(EMU_VT100, 24, 80, 0, 0, 0, 0, /*kbdCallback=*/true);
    term.kbdCalls.clear();
    term.feed("\033[?1h\033>");
    EXPECT_EQ(term.kbdCalls, (std::vector<emutest::KbdCall>{{EMU_KBD_CURSORKEY, 1}, {EMU_KBD_KEYPAD, 1}}));
    EXPECT_EQ(keyString(term.emu, kGrey, kUp), "\033[A");
    EXPECT_EQ(keyString(term.emu, kKeypad, kHome), "\033Ow");

    EXPECT_EQ(EmuSetVT100CursorKey(term.emu, 1), 0);
    EXPECT_EQ(keyString(term.emu, kGrey, kUp), "\033OA");
    EXPECT_EQ(EmuSetVT100KeyPad(term.emu, 1), 0);
    EXPECT_EQ(keyString(term.emu, kKeypad, kHome), "7");
    EXPECT_EQ(EmuSetVT100KeyPad(term.emu, 0), 0);
    EXPECT_EQ(keyString(term.emu, kKeypad, kHome), "\033Ow");

    // Entering VT52 keys drops application cursor keys; leaving them does not bring it back.
    EXPECT_EQ(EmuSetVT52CursorKey(term.emu, 1), 0);
    EXPECT_EQ(keyString(term.emu, kGrey, kUp), "\033A");
    EXPECT_EQ(EmuSetVT52CursorKey(term.emu, 0), 0);
    EXPECT_EQ(keyString(term.emu, kGrey, kUp), "\033[A");

    // New-line mode is kept for the application; no key string depends on it.
    EXPECT_EQ(EmuSetKbdNewLine(term.emu, 1), 0);
    EXPECT_EQ(keyString(term.emu, '\r', kGreyEnterScan), "\033OM");
    EXPECT_EQ(EmuSetKbdNewLine(term.emu, 0), 0);
    EXPECT_EQ(keyString(term.emu, '\r', kGreyEnterScan), "\033OM");
}

TEST(KeyboardCalls, NullRecordIsRefused)
{
    uint16_t length = 0;
    EXPECT_EQ(EmuGetKbdXlat(nullptr, kGrey, kUp, &length, nullptr), 87);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(EmuSetVT100CursorKey(nullptr, 1), 87);
    EXPECT_EQ(EmuSetVT100KeyPad(nullptr, 1), 87);
    EXPECT_EQ(EmuSetVT52CursorKey(nullptr, 1), 87);
    EXPECT_EQ(EmuSetKbdNewLine(nullptr, 1), 87);
}

} // namespace
