// ANSI-BBS, ANSI-EXT and TTY: byte streams against the expected window.
#include "support/emu_terminal.h"

#include <gtest/gtest.h>

using emutest::Terminal;

namespace {

constexpr const char* ESC = "\x1b";

TEST(EmuTty, ControlBytesAndGlyphs)
{
    Terminal t(EMU_TTY, 3, 6);
    t.feed("ab\x1b[A\r\nx\ty\x08z");
    // TTY knows no sequences: ESC shows as its glyph. HT stops on the last column, where `y`
    // wraps at once; BS on column 0 does nothing.
    EXPECT_EQ(t.screen(), R"(
|ab←[A |
|x    y|
|z     |
cursor 2,1
)");
}

TEST(EmuTty, PrintingInTheLastCellScrollsAtOnce)
{
    Terminal t(EMU_TTY, 2, 3);
    t.feed("abcdef");
    EXPECT_EQ(t.screen(), R"(
|def|
|   |
cursor 1,0
)");
    ASSERT_EQ(t.scrollNotes.size(), 1u);
    EXPECT_EQ(t.scrollNotes[0], (std::vector<uint16_t>{0, 0, 1, 3}));
}

TEST(EmuAnsiBbs, LastCellOfLastRowScrollsAtOnce)
{
    Terminal t(EMU_ANSIBBS, 2, 4);
    t.feed("\x1b[2;4HX");
    EXPECT_EQ(t.screen(), R"(
|   X|
|    |
cursor 1,0
)");
}

TEST(EmuAnsiBbs, BackspaceBlanksAndTabWritesBlanks)
{
    Terminal t(EMU_ANSIBBS, 2, 12);
    t.feed("abcdefghijkl\x1b[1;3H\x08");
    EXPECT_EQ(t.row(0), "a cdefghijkl");
    EXPECT_EQ(t.cursor(), (std::pair<uint16_t, uint16_t>{0, 1}));
    // A tab at column 3 blanks columns 3 to 8 and leaves the cursor on column 8.
    t.feed("\x1b[1;4H\t");
    EXPECT_EQ(t.row(0), "a c      jkl");
    EXPECT_EQ(t.cursor(), (std::pair<uint16_t, uint16_t>{0, 8}));
    // On the last column a tab blanks that cell only.
    t.feed("\x1b[1;12H\t");
    EXPECT_EQ(t.screen(), R"(
|a c      jk |
|            |
cursor 0,11
)");
}

TEST(EmuAnsiBbs, EraseOnlyWhatBbsKnows)
{
    Terminal t(EMU_ANSIBBS, 3, 4);
    t.feed("abcdefghijk\x1b[2;2H\x1b[J\x1b[1K");
    EXPECT_EQ(t.row(1), "efgh"); // ED 0 and EL 1 do nothing in ANSI-BBS
    t.feed("\x1b[K");
    EXPECT_EQ(t.row(1), "e   ");
    t.feed("\x1b[2J");
    EXPECT_EQ(t.screen(), R"(
|    |
|    |
|    |
cursor 0,0
)");
}

TEST(EmuAnsiExt, EraseInDisplayAndLineAllModes)
{
    struct Case {
        const char* seq;
        const char* screen;
    } cases[] = {
        {"\x1b[J", "\n|abcd|\n|e   |\n|    |\ncursor 1,1\n"},  {"\x1b[1J", "\n|    |\n|  gh|\n|ijk |\ncursor 1,1\n"},
        {"\x1b[2J", "\n|    |\n|    |\n|    |\ncursor 0,0\n"}, {"\x1b[K", "\n|abcd|\n|e   |\n|ijk |\ncursor 1,1\n"},
        {"\x1b[1K", "\n|abcd|\n|  gh|\n|ijk |\ncursor 1,1\n"}, {"\x1b[2K", "\n|abcd|\n|    |\n|ijk |\ncursor 1,1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seq + 1);
        Terminal t(EMU_ANSIEXT, 3, 4);
        t.feed("abcdefghijk\x1b[2;2H");
        t.feed(c.seq);
        EXPECT_EQ(t.screen(), c.screen);
    }
}

TEST(EmuAnsiExt, EraseBelowFromHomeClearsWindowWithNotification)
{
    Terminal t(EMU_ANSIEXT, 2, 3, 1, 1, 1, 1);
    t.feed("abcde\x1b[H\x1b[J");
    EXPECT_EQ(t.screen(), "\n|   |\n|   |\ncursor 0,0\n");
    ASSERT_FALSE(t.scrollNotes.empty());
    EXPECT_EQ(t.scrollNotes.back(), (std::vector<uint16_t>{1, 1, 2, 3}));
}

TEST(EmuAnsi, GraphicRendition)
{
    struct Case {
        const char* seq;
        uint8_t attr;
    } cases[] = {
        {"\x1b[1;31;44m", 0x1C}, {"\x1b[0m", 0x07},    {"\x1b[5m", 0x87},   {"\x1b[4m", 0x0F},
        {"\x1b[7m", 0x70},       {"\x1b[32;7m", 0x70}, {"\x1b[7;7m", 0x70}, {"\x1b[33m", 0x06},
        {"\x1b[47;30m", 0x70},   {"\x1b[1;0m", 0x07},  {"\x1b[99m", 0x07},  {"\x1b[m", 0x07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seq + 1);
        Terminal t(EMU_ANSIBBS, 1, 4);
        t.feed(c.seq);
        t.feed("x");
        EXPECT_EQ(t.attrAt(0, 0), c.attr);
    }
}

TEST(EmuAnsi, CursorMovesAndPositions)
{
    Terminal t(EMU_ANSIBBS, 5, 10);
    t.feed("\x1b[3;4H*\x1b[2A+\x1b[9B-\x1b[20C");
    EXPECT_EQ(t.cursor(), (std::pair<uint16_t, uint16_t>{4, 9}));
    t.feed("\x1b[3D<\x1b[;H@\x1b[0;0f#");
    EXPECT_EQ(t.screen(), R"(
|#   +     |
|          |
|   *      |
|          |
|     -<   |
cursor 0,1
)");
    t.feed("\x1b[99;99H");
    EXPECT_EQ(t.cursor(), (std::pair<uint16_t, uint16_t>{4, 9}));
}

TEST(EmuAnsi, InsertDeleteCharactersAndLines)
{
    Terminal t(EMU_ANSIBBS, 4, 6);
    t.feed("abcdefghijklmnopqrstuvw\x1b[1;2H\x1b[2@\x1b[2;3H\x1b[2P");
    EXPECT_EQ(t.screen(), R"(
|a  bcd|
|ghkl  |
|mnopqr|
|stuvw |
cursor 1,2
)");
    t.feed("\x1b[3;1H\x1b[L");
    EXPECT_EQ(t.screen(), R"(
|a  bcd|
|ghkl  |
|      |
|mnopqr|
cursor 2,0
)");
    t.feed("\x1b[1;1H\x1b[2M");
    EXPECT_EQ(t.screen(), R"(
|      |
|mnopqr|
|      |
|      |
cursor 0,0
)");
    t.feed("\x1b[2;5H\x1b[9P\x1b[2;6H\x1b[9@");
    EXPECT_EQ(t.row(1), "mnop  ");
}

TEST(EmuAnsi, SaveRestoreAndPositionReportAreWindowRelative)
{
    // The window lies at (2, 3) of a larger output: reports count from the window's corner.
    Terminal t(EMU_ANSIBBS, 6, 12, 2, 3, 2, 2);
    t.feed("\x1b[5;10H\x1b[s\x1b[H\x1b[6n");
    EXPECT_EQ(t.takeSent(), "\x1b[1;1R");
    t.feed("\x1b[u\x1b[6n");
    EXPECT_EQ(t.takeSent(), "\x1b[5;10R");
    t.feed("*");
    EXPECT_EQ(t.psChar(2 + 4, 3 + 9), '*');
}

TEST(EmuAnsi, SequencesBrokenOff)
{
    struct Case {
        const char* name;
        int16_t emulation;
        std::string bytes;
        std::string row;
    } cases[] = {
        {"control byte inside BBS CSI is dropped", EMU_ANSIBBS,
         "ab\x1b[1\x08"
         "Dc",
         "abDc  "},
        {"CAN ends the sequence", EMU_ANSIBBS,
         "ab\x1b[1\x18"
         "D",
         "abD   "},
        {"seventeen parameters break off", EMU_ANSIBBS, "ab\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1Dx", "ab1Dx "},
        {"sixteen parameters are fine", EMU_ANSIBBS, "ab\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1Dx", "ax    "},
        {"ESC restarts", EMU_ANSIBBS, "ab\x1b[5\x1b[1Dx", "ax    "},
        {"? after a parameter ends it", EMU_ANSIBBS, "ab\x1b[1?Dx", "abDx  "},
        {"unknown escape is dropped", EMU_ANSIBBS, "a\x1bQb", "ab    "},
        {"BBS has no extension", EMU_ANSIBBS, "a\x1b/1rb", "a1rb  "},
        {"ANSI mode request changes nothing", EMU_ANSIBBS, "a\x1b[=3hb\x1b[=1lc", "abc   "},
        {"unknown final only ends", EMU_ANSIEXT, "a\x1b[5Rb\x1b[5yc", "abc   "},
        {"VT is a line feed, FF ignored in BBS", EMU_ANSIBBS,
         "a\x0b\x0c"
         "b",
         "a     "},
        {"SO and ENQ are glyphs in BBS", EMU_ANSIBBS, "\x0e\x05", "♫♣    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal t(c.emulation, 2, 6);
        t.feed(c.bytes);
        EXPECT_EQ(t.row(0), c.row);
    }
}

TEST(EmuAnsiExt, FormFeedClearsWindow)
{
    Terminal t(EMU_ANSIEXT, 2, 3);
    t.feed("abcd\x0c");
    EXPECT_EQ(t.screen(), "\n|   |\n|   |\ncursor 0,0\n");
}

TEST(EmuAnsi, AutoWrapOffOverwritesLastColumn)
{
    Terminal t(EMU_ANSIBBS, 2, 4);
    t.feed("\x1b[?7labcdef\x1b[?7hgh");
    EXPECT_EQ(t.screen(), R"(
|abcg|
|h   |
cursor 1,1
)");
}

TEST(EmuAnsiExt, RectangleScrolls)
{
    struct Case {
        const char* seq;
        const char* screen;
    } cases[] = {
        {"\x1b/2;2;3;4;1A", "\n|abcde|\n|flmnj|\n|k   o|\n|pqrst|\ncursor 0,0\n"},
        {"\x1b/2;2;3;4;1B", "\n|abcde|\n|f   j|\n|kghio|\n|pqrst|\ncursor 0,0\n"},
        {"\x1b/2;2;3;4;1C", "\n|abcde|\n|fhi j|\n|kmn o|\n|pqrst|\ncursor 0,0\n"},
        {"\x1b/2;2;3;4;2D", "\n|abcde|\n|f  gj|\n|k  lo|\n|pqrst|\ncursor 0,0\n"},
        {"\x1b/3;4;2;2J", "\n|abcde|\n|f   j|\n|k   o|\n|pqrst|\ncursor 0,0\n"},
        {"\x1b/;;;;1A", "\n|fghij|\n|klmno|\n|pqrst|\n|     |\ncursor 0,0\n"},
        {"\x1b/5;1;1;1J", "\n|abcde|\n|fghij|\n|klmno|\n|pqrst|\ncursor 0,0\n"},
        {"\x1b/0;1;1;1J", "\n|abcde|\n|fghij|\n|klmno|\n|pqrst|\ncursor 0,0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seq + 1);
        Terminal t(EMU_ANSIEXT, 4, 5);
        t.feed("\x1b[?7labcde\r\nfghij\r\nklmno\r\npqrst\x1b[?7h\x1b[H");
        EXPECT_EQ(t.row(3), "pqrst");
        t.feed(c.seq);
        EXPECT_EQ(t.screen(), c.screen);
    }
}

TEST(EmuAnsiExt, InsertDeleteRepeatAndReport)
{
    Terminal t(EMU_ANSIEXT, 2, 8);
    t.feed("abcdef\x1b[1;2H\x1b/I\x1b[1;5H\x1b/X\x1b[2;1H\x1b/3;42r\x1b/r\x1b/6n");
    EXPECT_EQ(t.row(0), "a bcef  ");
    EXPECT_EQ(t.row(1), "***     ");
    EXPECT_EQ(t.takeSent(), "\x1b/2;5R");
}

} // namespace
