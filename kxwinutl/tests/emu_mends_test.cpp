// Faults of the classic engine that this one does not have; each case is named after the
// fault it guards against.
#include "support/emu_terminal.h"

#include "emu/emu_state.h"

#include <gtest/gtest.h>

using emutest::Terminal;

namespace {

using Pos = std::pair<uint16_t, uint16_t>;

TEST(EmuMends, CursorRightWithoutWrapStopsOnTheLastColumn)
{
    struct Case {
        const char* name;
        int16_t emulation;
        const char* bytes;
    } cases[] = {
        {"CSI C", EMU_VT100, "\x1b[1;8H\x1b[5C"},
        {"CSI C from the pending-wrap position", EMU_VT100, "\x1b[1;10Hx\x1b[C"},
        {"VT52 ESC C", EMU_VT100,
         "\x1b[?2l\x1bY 'x\x1b"
         "C\x1b"
         "C"},
        {"AVATAR ^V^F", EMU_AVATAR, "\x16\x08\x01\x09\x16\x06\x16\x06\x16\x06"},
        {"ANSI-BBS CSI C", EMU_ANSIBBS, "\x1b[1;8H\x1b[99C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal t(c.emulation, 2, 10);
        t.feed(c.bytes);
        EXPECT_EQ(t.cursor(), (Pos{0, 9}));
        if (!t.emu->fVT52) {
            t.feed("\x1b[6n");
            EXPECT_EQ(t.takeSent(), "\x1b[1;10R");
        }
        // The next printable byte lands in the last column, not on the next row.
        t.feed("z");
        EXPECT_EQ(t.charAt(0, 9), 'z');
        EXPECT_EQ(t.row(1), "          ");
    }
}

TEST(EmuMends, PendingWrapOnlyByPrintingInTheLastColumn)
{
    Terminal t(EMU_VT100, 2, 4);
    t.feed("abcd");
    EXPECT_EQ(t.cursor(), (Pos{0, 4}));
    t.feed("\x1b[6n");
    EXPECT_EQ(t.takeSent(), "\x1b[1;4R");
    uint16_t row = 0, col = 0;
    EmuGetCurs(t.emu, &row, &col);
    EXPECT_EQ(col, 3);
    t.feed("e");
    EXPECT_EQ(t.screen(), "\n|abcd|\n|e   |\ncursor 1,1\n");
}

TEST(EmuMends, ApplicationCursorKeysChangeOnlyEscBracketStrings)
{
    Terminal t(EMU_VT100, 2, 10);
    t.feed("\x1b[?1h");
    char buf[16] = {};
    uint16_t len = sizeof buf;
    ASSERT_EQ(EmuGetKbdXlat(t.emu, 0xE0, 0x48, &len, buf), 0); // grey Up
    EXPECT_STREQ(buf, "\x1bOA");
    // Grey Del is the single byte DEL: its terminating zero stays where it is.
    std::fill(std::begin(buf), std::end(buf), 'Q');
    len = sizeof buf;
    ASSERT_EQ(EmuGetKbdXlat(t.emu, 0xE0, 0x53, &len, buf), 0);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(buf[0], '\x7f');
    EXPECT_EQ(buf[1], '\0');
    len = sizeof buf;
    ASSERT_EQ(EmuGetKbdXlat(t.emu, 0xE0, 0x76, &len, buf), 0); // control-PgDn
    EXPECT_STREQ(buf, "\x1bOH\x1bO2J");
}

TEST(EmuMends, LineFeedBelowTheRegionMovesDownToTheLastRow)
{
    for (const char* lf : {"\n", "\x0b", "\x0c",
                           "\x1b"
                           "D"}) {
        SCOPED_TRACE(int(lf[0]));
        Terminal t(EMU_VT100, 6, 3);
        t.feed("a\r\nb\r\nc\r\nd\r\ne\r\nf\x1b[2;3r\x1b[4;1H");
        t.feed(lf);
        EXPECT_EQ(t.cursor(), (Pos{4, 0}));
        t.feed(lf);
        t.feed(lf);
        EXPECT_EQ(t.cursor(), (Pos{5, 0}));
        EXPECT_EQ(t.screen(), "\n|a  |\n|b  |\n|c  |\n|d  |\n|e  |\n|f  |\ncursor 5,0 region 1-2\n");
        EXPECT_TRUE(t.scrollNotes.empty());
    }
}

TEST(EmuMends, CursorAboveTheRegionMovesUpToTheFirstRow)
{
    Terminal t(EMU_VT100, 6, 3);
    t.feed("\x1b[3;5r\x1b[2;1H\x1bM\x1bM\x1b[A");
    EXPECT_EQ(t.cursor(), (Pos{0, 0}));
    t.feed("\x1b[2;1H\x1b[5B");
    EXPECT_EQ(t.cursor(), (Pos{4, 0}));
}

TEST(EmuMends, ScrollDownFillsWithBlanksInTheCurrentAttribute)
{
    {
        SCOPED_TRACE("ANSI-BBS insert line");
        Terminal t(EMU_ANSIBBS, 3, 3);
        t.feed("xyz\x1b[44m\x1b[1;1H\x1b[L");
        EXPECT_EQ(t.screen(), "\n|   | aaa\n|xyz| ...\n|   | ...\ncursor 0,0 a=17\n");
    }
    {
        SCOPED_TRACE("VT100 reverse index takes the VT default attribute");
        Terminal t(EMU_VT100, 3, 3);
        t.feed("xyz\x1b[44mq\x1b[H\x1bM");
        EXPECT_EQ(t.screen(), "\n|   | ...\n|xyz| ...\n|q  | a..\ncursor 0,0 a=17\n");
    }
    {
        SCOPED_TRACE("ANSI-EXT rectangle scroll down");
        Terminal t(EMU_ANSIEXT, 2, 3);
        t.feed("ab\x1b[41m\x1b/;;;;1B");
        EXPECT_EQ(t.screen(), "\n|   | aaa\n|ab | ...\ncursor 0,2 a=47\n");
    }
}

TEST(EmuMends, CursorMovesLeaveThePendingWrap)
{
    struct Case {
        const char* name;
        const char* bytes;
        const char* screen;
    } cases[] = {
        {"line feed", "abcd\ne", "\n|abcd|\n|   e|\n|    |\ncursor 1,4\n"},
        {"backspace",
         "abcd\x08"
         "e",
         "\n|abed|\n|    |\n|    |\ncursor 0,3\n"},
        {"cursor up", "\x1b[2;1Habcd\x1b[Ae", "\n|   e|\n|abcd|\n|    |\ncursor 0,4\n"},
        {"index",
         "abcd\x1b"
         "De",
         "\n|abcd|\n|   e|\n|    |\ncursor 1,4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal t(EMU_VT100, 3, 4);
        t.feed(c.bytes);
        EXPECT_EQ(t.screen(), c.screen);
    }
}

TEST(EmuMends, ByteThatWrapsInInsertModeIsInserted)
{
    Terminal t(EMU_VT100, 2, 4);
    t.feed("\x1b[2;1Hwxyz\x1b[1;3H\x1b[4habcd");
    EXPECT_EQ(t.screen(), "\n|  ab|\n|cdwx|\ncursor 1,2\n");
}

} // namespace
