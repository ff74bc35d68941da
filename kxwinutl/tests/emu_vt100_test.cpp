// VT100 and VT52: byte streams against the expected window, and the answers to the host.
#include "support/emu_terminal.h"

#include "emu/emu_state.h"

#include <gtest/gtest.h>

using emutest::KbdCall;
using emutest::Terminal;

namespace {

using Pos = std::pair<uint16_t, uint16_t>;

TEST(EmuVt100, PendingWrapScrollsOnlyWithTheNextPrintable)
{
    Terminal t(EMU_VT100, 2, 4);
    t.feed("\x1b[2;4HX");
    EXPECT_EQ(t.screen(), R"(
|    |
|   X|
cursor 1,4
)");
    EXPECT_TRUE(t.scrollNotes.empty());
    t.feed("Y");
    EXPECT_EQ(t.screen(), R"(
|   X|
|Y   |
cursor 1,1
)");
}

// A line feed, index or reverse index at a margin that scrolls leaves the cursor where it was,
// so the wrap stays pending: the next byte wraps (and scrolls again). In mid-window the same
// controls move the cursor and end the pending wrap.
TEST(EmuVt100, PendingWrapSurvivesAScrollAtTheMargin)
{
    struct Case {
        const char* name;
        const char* bytes;
        const char* screen;
    } cases[] = {
        {"LF on the last row", "\x1b[3;1HABCDE\nX", "\n|ABCDE|\n|     |\n|X    |\ncursor 2,1\n"},
        {"VT and FF on the last row", "\x1b[3;1HABCDE\x0b\x0cX", "\n|     |\n|     |\n|X    |\ncursor 2,1\n"},
        {"IND on the last row",
         "\x1b[3;1HABCDE\x1b"
         "DX",
         "\n|ABCDE|\n|     |\n|X    |\ncursor 2,1\n"},
        {"RI on the first row", "\x1b[1;1HABCDE\x1bMX", "\n|     |\n|XBCDE|\n|     |\ncursor 1,1\n"},
        {"LF at the region's bottom", "\x1b[1;2r\x1b[2;1HABCDE\nX",
         "\n|     |\n|X    |\n|     |\ncursor 1,1 region 0-1\n"},
        {"LF on the last row below the region", "\x1b[1;2r\x1b[3;1HABCDE\nX",
         "\n|     |\n|     |\n|XBCDE|\ncursor 2,1 region 0-1\n"},
        {"LF in mid-window ends it", "\x1b[2;1HABCDE\nX", "\n|     |\n|ABCDE|\n|    X|\ncursor 2,5\n"},
        {"RI in mid-window ends it", "\x1b[2;1HABCDE\x1bMX", "\n|    X|\n|ABCDE|\n|     |\ncursor 0,5\n"},
        {"NEL ends it",
         "\x1b[3;1HABCDE\x1b"
         "EX",
         "\n|     |\n|ABCDE|\n|X    |\ncursor 2,1\n"},
        {"cursor forward ends it", "\x1b[1;1HABCDE\x1b[CX", "\n|ABCDX|\n|     |\n|     |\ncursor 0,5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal t(EMU_VT100, 3, 5);
        t.feed(c.bytes);
        EXPECT_EQ(t.screen(), c.screen);
    }
}

TEST(EmuVt100, AutoWrapOffOverwritesTheLastColumn)
{
    Terminal t(EMU_VT100, 2, 4);
    t.feed("\x1b[?7labcdefg");
    EXPECT_EQ(t.screen(), "\n|abcg|\n|    |\ncursor 0,3\n");
}

TEST(EmuVt100, BackspaceOnlyMoves)
{
    Terminal t(EMU_VT100, 1, 6);
    t.feed("abc\x08\x08x");
    EXPECT_EQ(t.screen(), "\n|axc   |\ncursor 0,2\n");
}

TEST(EmuVt100, TabStopsSetClearAndDefault)
{
    Terminal t(EMU_VT100, 1, 20);
    t.feed("\tA\x1b[1;4H\x1bH\x1b[H\tB\x1b[1;9H\x1b[g\x1b[H\t\tC");
    // Stops at 8 and 16 by default; a stop set at 3; the one at 8 cleared again.
    EXPECT_EQ(t.row(0), "   B    A       C   ");
    t.feed("\x1b[3g\x1b[H\tD");
    EXPECT_EQ(t.row(0), "   B    A       C  D");
}

TEST(EmuVt100, CharacterSets)
{
    struct Case {
        const char* name;
        const char* bytes;
        std::vector<uint8_t> cells;
    } cases[] = {
        {"G0 line drawing", "\x1b(0qxlj_~", {0xC4, 0xB3, 0xDA, 0xD9, 0x20, 0xF9}},
        {"SO to an ASCII G1, SI back", "\x1b(0\x1b)Bq\x0eq\x0fq", {0xC4, 'q', 0xC4}},
        {"UK in G1", "\x1b)A\x0e#\x0f#", {0x9C, '#'}},
        {"unknown designation dropped", "\x1b(0\x1b(Zq", {0xC4}},
        {"ASCII again", "\x1b(0\x1b(Bq", {'q'}},
        {"conceal writes blanks", "a\x1b[8mb\x1b[0mc", {'a', ' ', 'c'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal t(EMU_VT100, 1, 8);
        t.feed(c.bytes);
        for (size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(t.charAt(0, uint16_t(i)), c.cells[i]) << "column " << i;
    }
}

TEST(EmuVt100, SaveAndRestoreCursorWithAttributeAndCharsets)
{
    Terminal t(EMU_VT100, 4, 8);
    t.feed("\x1b[2;3H\x1b[1;31m\x1b(0\x1b"
           "7\x1b[H\x1b[0m\x1b(Bq\x1b"
           "8q");
    EXPECT_EQ(t.screen(), R"(
|q       | ........
|  ─     | ..a.....
|        | ........
|        | ........
cursor 1,3 a=0C
)");
}

TEST(EmuVt100, ScrollingRegionAndOriginMode)
{
    Terminal t(EMU_VT100, 5, 4);
    t.feed("1\r\n2\r\n3\r\n4\r\n5\x1b[3;2r");
    EXPECT_EQ(t.screen(), "\n|1   |\n|2   |\n|3   |\n|4   |\n|5   |\ncursor 0,0 region 1-2\n");
    t.feed("\x1b[?6h\x1b[H*\x1b[9;1H+\n\nx");
    EXPECT_EQ(t.screen(), R"(
|1   |
|    |
| x  |
|4   |
|5   |
cursor 2,2 region 1-2
)");
    // Origin mode off leaves the cursor; the whole window again after CSI r.
    t.feed("\x1b[?6l\x1b[1;1Hy\x1b[r");
    EXPECT_EQ(t.screen(), R"(
|y   |
|    |
| x  |
|4   |
|5   |
cursor 0,0
)");
    // One value alone: the first five rows; a bottom below the window changes nothing.
    t.feed("\x1b[3r");
    EXPECT_EQ(t.emu->usRegionBottom, 2);
    t.feed("\x1b[2;9r");
    EXPECT_EQ(t.emu->usRegionTop, 0);
    EXPECT_EQ(t.emu->usRegionBottom, 2);
}

TEST(EmuVt100, SaveRestoreInOriginModeIsRegionRelative)
{
    Terminal t(EMU_VT100, 6, 4);
    t.feed("\x1b[3;5r\x1b[?6h\x1b[2;2H\x1b"
           "7\x1b[?6l\x1b[H\x1b"
           "8*");
    EXPECT_EQ(t.charAt(3, 1), '*');
    EXPECT_EQ(t.emu->fOriginMode, 1);
}

TEST(EmuVt100, ReverseIndexAndIndexAtRegionEdges)
{
    Terminal t(EMU_VT100, 4, 3);
    t.feed("a\r\nb\r\nc\r\nd\x1b[2;3r\x1b[2;1H\x1bM\x1bMe");
    EXPECT_EQ(t.screen(), R"(
|a  |
|e  |
|   |
|d  |
cursor 1,1 region 1-2
)");
    t.feed("\x1b[3;1H\x1b"
           "D\x1b"
           "Ef");
    EXPECT_EQ(t.screen(), R"(
|a  |
|   |
|f  |
|d  |
cursor 2,1 region 1-2
)");
}

TEST(EmuVt100, InsertModeAndLineFeedNewLineMode)
{
    Terminal t(EMU_VT100, 1, 6, 0, 0, 0, 0, true);
    t.kbdCalls.clear();
    t.feed("abcd\x1b[1;2H\x1b[4hXY\x1b[4lZ\x1b[20h\x1b[20l");
    EXPECT_EQ(t.row(0), "aXYZcd");
    EXPECT_EQ(t.kbdCalls, (std::vector<KbdCall>{{EMU_KBD_NEWLINE, 1}, {EMU_KBD_NEWLINE, 0}}));
}

TEST(EmuVt100, ControlBytesInsideSequencesAreCarriedOut)
{
    Terminal t(EMU_VT100, 3, 6);
    t.feed("abc\x1b[2\rD\x1b\nX\x1b[?\x08"
           "7lYZ");
    // CR inside CSI 2 D is carried out first, so the left move starts at column 0; LF inside the
    // escape state moves down and ESC X is dropped; BS inside the private mode sequence too.
    EXPECT_EQ(t.screen(), R"(
|abc   |
|YZ    |
|      |
cursor 1,2
)");
    EXPECT_EQ(t.emu->fAutoWrap, 0);
}

TEST(EmuVt100, AlignmentPattern)
{
    Terminal t(EMU_VT100, 2, 3);
    t.feed("\x1b[44m\x1b#8");
    EXPECT_EQ(t.screen(), "\n|EEE| aaa\n|EEE| aaa\ncursor 0,0 a=17\n");
}

TEST(EmuVt100, EraseTakesTheVtDefaultAttribute)
{
    uint16_t old = EmuVTDfltAttr(0x1E);
    Terminal t(EMU_VT100, 2, 3);
    t.feed("\x1b[41mab\x1b[K\x1b[0mc");
    EmuVTDfltAttr(old);
    EXPECT_EQ(t.screen(), "\n|abc| aab\n|   | ...\ncursor 0,3 a=47 b=16\n");
}

TEST(EmuVt100, ScreenReverse)
{
    Terminal t(EMU_VT100, 1, 5);
    t.feed("\x1b[34ma\x1b[?5hb\x1b[0mc\x1b[7md");
    // Reverse swaps every colour on screen and the current one; SGR 0 then gives the swapped
    // default and SGR 7 the default colours.
    EXPECT_EQ(t.attrAt(0, 0), 0x10);
    EXPECT_EQ(t.attrAt(0, 1), 0x10);
    EXPECT_EQ(t.attrAt(0, 2), 0x70);
    EXPECT_EQ(t.attrAt(0, 3), 0x07);
    EXPECT_EQ(t.attrAt(0, 4), 0x70);
    t.feed("\x1b[?5l");
    EXPECT_EQ(t.attrAt(0, 0), 0x01);
    EXPECT_EQ(t.attrAt(0, 2), 0x07);
    EXPECT_EQ(t.attrAt(0, 3), 0x70);
    EXPECT_EQ(t.attrAt(0, 4), 0x07);
}

TEST(EmuVt100, CursorVisibility)
{
    Terminal t(EMU_VT100, 2, 2);
    VIOCURSORINFO ci{};
    t.feed("\x1b[?25l");
    VioGetCurType(&ci, t.ps);
    EXPECT_EQ(ci.attr, 0xFFFF);
    t.feed("\x1b[?25h");
    VioGetCurType(&ci, t.ps);
    EXPECT_EQ(ci.attr, 0x07);
}

TEST(EmuVt100, Answers)
{
    struct Case {
        const char* name;
        const char* bytes;
        std::string answer;
    } cases[] = {
        {"device attributes", "\x1b[c", "\x1b[?1;2c"},
        {"device attributes with parameter", "\x1b[0c", "\x1b[?1;2c"},
        {"identify", "\x1bZ", "\x1b[?1;2c"},
        {"status", "\x1b[5n", "\x1b[0n"},
        {"printer status without a printer", "\x1b[15n", "\x1b[13n"},
        {"position", "\x1b[3;7H\x1b[6n", "\x1b[3;7R"},
        {"several reports", "\x1b[5;6n", "\x1b[0n\x1b[1;1R"},
        {"position at the pending wrap shows the last column", "\x1b[1;10Hx\x1b[6n", "\x1b[1;10R"},
        {"parameters without EmuDecReqParms", "\x1b[1x", "\x1b[3;0;0;0;0;1;0x"},
        {"parameters, other Ps", "\x1b[2x", ""},
        {"answer-back unset", "\x05", ""},
        {"VT52 identify", "\x1b[?2l\x1bZ", "\x1b/Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal t(EMU_VT100, 5, 10);
        t.feed(c.bytes);
        EXPECT_EQ(t.takeSent(), c.answer);
    }
}

TEST(EmuVt100, ParameterReportAndAnswerBack)
{
    Terminal t(EMU_VT100, 2, 10, 0, 0, 0, 0, true);
    EmuDecReqParms(t.emu, 9600, 0, 8);
    t.kbdCalls.clear();
    t.feed("\x1b[x");
    EXPECT_EQ(t.takeSent(), "\x1b[2;1;1;112;112;1;0x");
    EXPECT_EQ(t.kbdCalls, (std::vector<KbdCall>{{EMU_KBD_REQPARMS, 0}}));
    EmuDecReqParms(t.emu, 2400, 2, 7);
    t.feed("\x1b[1x");
    EXPECT_EQ(t.takeSent(), "\x1b[3;5;2;88;88;1;0x");
    EXPECT_EQ(t.emu->usReqParms & 0x8000, 0x8000);
    EmuDecReqParms(t.emu, 12345, 1, 8);
    EXPECT_EQ(t.emu->usReqParms, 0x8000 | 0x1000 | 0x0400);
    EmuSetEnqString(t.emu, "hello");
    t.feed("\x05");
    EXPECT_EQ(t.takeSent(), "hello");
}

TEST(EmuVt100, NoHostOutputNoAnswers)
{
    HVPS ps = 0;
    ASSERT_EQ(VioCreatePS(&ps, 2, 10, 0, 1, 0), 0);
    EmulationState* emu = EmuInitEmulation(0, 0, 2, 10, EMU_VT100, nullptr, nullptr, ps);
    ASSERT_NE(emu, nullptr);
    for (char c : std::string("\x1b[6n\x1b[c\x1b[x\x05"))
        EmuPutChar(emu, uint8_t(c));
    uint16_t row = 9, col = 9;
    EmuGetCurs(emu, &row, &col);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    EmuCloseEmulation(emu);
    VioDestroyPS(ps);
}

TEST(EmuVt100, KeyboardModesThroughCallbackOrRecord)
{
    Terminal t(EMU_VT100, 2, 4, 0, 0, 0, 0, true);
    // Creation reports the reset modes.
    EXPECT_EQ(t.kbdCalls, (std::vector<KbdCall>{{0, 0}, {1, 0}, {2, 0}, {3, 1}}));
    t.kbdCalls.clear();
    t.feed("\x1b[?1h\x1b=\x1b>\x1b[?1l");
    EXPECT_EQ(t.kbdCalls, (std::vector<KbdCall>{{1, 1}, {0, 0}, {0, 1}, {1, 0}}));

    Terminal r(EMU_VT100, 2, 4); // no callback: the bits of the record
    EXPECT_EQ(r.emu->fbKeyboard, EMU_KBD_NEWLINEMODE);
    r.feed("\x1b[?1h\x1b>");
    EXPECT_EQ(r.emu->fbKeyboard, EMU_KBD_NEWLINEMODE | EMU_KBD_APPCURSOR | EMU_KBD_NUMPAD);
    r.feed("\x1b[?2l");
    EXPECT_EQ(r.emu->fbKeyboard, EMU_KBD_VT52KEYS);
    r.feed("\x1b<");
    EXPECT_EQ(r.emu->fbKeyboard, EMU_KBD_NEWLINEMODE);
}

TEST(EmuVt52, Sequences)
{
    Terminal t(EMU_VT100, 6, 10, 0, 0, 0, 0, true);
    t.kbdCalls.clear();
    t.feed("\x1b[?2l");
    EXPECT_EQ(t.emu->fVT52, 1);
    EXPECT_EQ(t.kbdCalls, (std::vector<KbdCall>{{0, 0}, {1, 0}, {2, 0}, {3, 1}, {2, 1}, {3, 0}}));
    // Direct address: row 5, column 8.
    t.feed("\x1bY%(A\x1b"
           "A\x1b"
           "DB\x1b"
           "C\x1b"
           "CC");
    EXPECT_EQ(t.charAt(5, 8), 'A');
    EXPECT_EQ(t.charAt(4, 8), 'B');
    EXPECT_EQ(t.charAt(4, 9), 'C'); // right stops at the last column
    t.feed("\x1b"
           "H\x1b"
           "Fq\x1b"
           "Gq\x1b"
           "B\x1b"
           "B\x1b"
           "I\x1b"
           "Kx");
    EXPECT_EQ(t.charAt(0, 0), 0xC4);
    EXPECT_EQ(t.charAt(0, 1), 'q');
    EXPECT_EQ(t.row(1), "  x       ");
    t.feed("\x1b"
           "J\x1bY!"); // ESC Y followed by a control byte ends quietly
    t.feed("\x07\x1b"
           "Ax");
    EXPECT_EQ(t.charAt(0, 3), 'x');
    EXPECT_EQ(t.row(4), "          ");
    t.kbdCalls.clear();
    t.feed("\x1b<");
    EXPECT_EQ(t.emu->fVT52, 0);
    EXPECT_EQ(t.kbdCalls, (std::vector<KbdCall>{{0, 0}, {1, 0}, {2, 0}, {3, 1}}));
}

TEST(EmuVt100, ResetRestoresDefaults)
{
    Terminal t(EMU_VT100, 3, 10);
    t.feed("\x1b[2;3r\x1b[?6h\x1b[?7l\x1b[4h\x1b[31m\x1b(0\x1b"
           "c");
    EXPECT_EQ(t.emu->usRegionTop, 0);
    EXPECT_EQ(t.emu->usRegionBottom, 2);
    EXPECT_EQ(t.emu->fOriginMode, 0);
    EXPECT_EQ(t.emu->fAutoWrap, 1);
    EXPECT_EQ(t.emu->fInsert, 0);
    EXPECT_EQ(t.emu->bAttr, 7);
    EXPECT_EQ(t.emu->bCharsetG0, 0);
}

} // namespace
