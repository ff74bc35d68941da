// IBM 3101: switches, wrap-around cursor moves, erase and the answers with turnaround bytes.
#include "support/emu_terminal.h"

#include "emu/emu_state.h"

#include <gtest/gtest.h>

using emutest::Terminal;

namespace {

using Pos = std::pair<uint16_t, uint16_t>;

TEST(Emu3101, CarriageReturnAddsLineFeedAndScrolls)
{
    Terminal t(EMU_IBM3101, 2, 4);
    EXPECT_EQ(t.emu->fbSwitches, 3);
    t.feed("ab\rcd\ref");
    EXPECT_EQ(t.screen(), "\n|cd  |\n|ef  |\ncursor 1,2\n");
}

TEST(Emu3101, SwitchesChangeLineFeedAndFormFeed)
{
    Terminal t(EMU_IBM3101, 2, 4);
    EmuSet3101Switches(t.emu, 1, 0, 0, 0);
    t.feed("ab\rc\n\nd");
    // No LF with CR; LF on the last row does not scroll.
    EXPECT_EQ(t.screen(), "\n|cb  |\n| d  |\ncursor 1,2\n");
    t.feed("\x0c");
    EXPECT_EQ(t.screen(), "\n|    |\n|    |\ncursor 0,0\n");
    EmuSet3101Switches(t.emu, 1, 0, 1, 0);
    t.feed("x\x0c\x0cy");
    EXPECT_EQ(t.screen(), "\n|    |\n| y  |\ncursor 1,2\n");
}

TEST(Emu3101, SwitchesOnlyForIbm3101)
{
    Terminal t(EMU_VT100, 2, 4);
    EmuSet3101Switches(t.emu, 0, 1, 1, 3);
    EXPECT_EQ(t.emu->fbSwitches, 0);
    EXPECT_EQ(t.emu->fAutoWrap, 1);
}

TEST(Emu3101, Answers)
{
    struct Case {
        const char* name;
        uint16_t wrap, crlf, lfScroll, turnaround;
        const char* bytes;
        std::string answer;
    } cases[] = {
        {"cursor address, CR turnaround", 1, 1, 1, 1,
         "\x1bY\"#\x1b"
         "5",
         std::string("\x1b"
                     "5\x22\x23\r")},
        {"switches all on, ETX", 1, 1, 1, 0,
         "\x1b"
         "7",
         std::string("\x1b"
                     "7\x2d\x40\x03")},
        {"switches off, DC3", 0, 0, 0, 3,
         "\x1b"
         "7",
         std::string("\x1b"
                     "7\x20\x43\x13")},
        {"ESC 6 with EOT", 1, 1, 1, 2,
         "\x1b"
         "6",
         std::string("\x1b"
                     "6@@\x04")},
        {"turnaround above 3 gives ETX", 1, 1, 1, 9,
         "\x1b"
         "6",
         std::string("\x1b"
                     "6@@\x03")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal t(EMU_IBM3101, 5, 10);
        EmuSet3101Switches(t.emu, c.wrap, c.crlf, c.lfScroll, c.turnaround);
        t.feed(c.bytes);
        EXPECT_EQ(t.takeSent(), c.answer);
    }
}

TEST(Emu3101, CursorMovesWrapAroundTheWindow)
{
    struct Case {
        const char* name;
        const char* bytes;
        Pos cursor;
    } cases[] = {
        {"up from the first row",
         "\x1bY  \x1bY#$\x1bY %\x1b"
         "A",
         {3, 5}},
        {"down from the last row",
         "\x1bY#$\x1b"
         "B",
         {0, 4}},
        {"right in the last cell goes home",
         "\x1bY#)\x1b"
         "C",
         {0, 0}},
        {"right at a row's end",
         "\x1bY!)\x1b"
         "C",
         {2, 0}},
        {"left at column 0 to the row above",
         "\x1bY! \x1b"
         "D",
         {0, 9}},
        {"left from home to the last cell",
         "\x1b"
         "H\x1b"
         "D",
         {3, 9}},
        {"address outside the window is refused", "\x1bY!!\x1bY$ ", {1, 1}},
        {"address broken off by a control byte", "\x1bY!!\x1bY\x01", {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal t(EMU_IBM3101, 4, 10);
        t.feed(c.bytes);
        EXPECT_EQ(t.cursor(), c.cursor);
    }
}

TEST(Emu3101, BackspaceWrapsWithoutErasing)
{
    Terminal t(EMU_IBM3101, 2, 4);
    t.feed("abcd\x08\x08x");
    // "abcd" wrapped at once to row 1; BS at column 0 goes to the row above, last column,
    // without erasing; the next BS is destructive again.
    EXPECT_EQ(t.screen(), "\n|abxd|\n|    |\ncursor 0,3\n");
}

TEST(Emu3101, EraseAndTabs)
{
    Terminal t(EMU_IBM3101, 3, 10);
    EmuSet3101Switches(t.emu, 1, 0, 1, 0);
    t.feed("abcdefghij\x1bY  \n0123456789\x1bY  \x1bY\"1\x1bY! \x1bY!#\x1bI");
    EXPECT_EQ(t.screen(), "\n|abcdefghij|\n|012       |\n|          |\ncursor 1,3\n");
    t.feed("\x1bY  \x1bY !\x1bJ");
    EXPECT_EQ(t.screen(), "\n|a         |\n|          |\n|          |\ncursor 0,1\n");
    t.feed("\x1bY %\x1b"
           "0\x1b"
           "H\tT\x1bY %\x1b"
           "1\x1b"
           "H\tU");
    EXPECT_EQ(t.row(0), "a    T  U ");
}

TEST(Emu3101, ClearAndResetKeepsSwitches)
{
    Terminal t(EMU_IBM3101, 2, 4);
    EmuSet3101Switches(t.emu, 0, 1, 0, 2);
    t.feed("ab\x1bK");
    EXPECT_EQ(t.screen(), "\n|    |\n|    |\ncursor 0,0\n");
    t.feed("ab\x1bL");
    EXPECT_EQ(t.screen(), "\n|    |\n|    |\ncursor 0,0\n");
    EXPECT_EQ(t.emu->fAutoWrap, 0);
    EXPECT_EQ(t.emu->fbSwitches, 0x21);
}

} // namespace
