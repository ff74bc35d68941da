// AVATAR: the control-V commands, repeat and pattern on top of ANSI-BBS.
#include "support/emu_terminal.h"

#include "emu/emu_state.h"

#include <gtest/gtest.h>

using emutest::Terminal;

namespace {

using Pos = std::pair<uint16_t, uint16_t>;

TEST(EmuAvatar, AttributeAndBlink)
{
    Terminal t(EMU_AVATAR, 1, 4);
    t.feed("\x16\x01\x9f"
           "a\x16\x02"
           "b");
    EXPECT_EQ(t.attrAt(0, 0), 0x1F);
    EXPECT_EQ(t.attrAt(0, 1), 0x9F);
}

TEST(EmuAvatar, RepeatAndPattern)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string row;
    } cases[] = {
        {"repeat", std::string("\x19*\x05", 3), "*****     "},
        {"repeat zero times",
         std::string("\x19*\x00"
                     "a",
                     4),
         "a         "},
        {"repeat a control byte",
         std::string("ab\x19\x08\x02"
                     "c",
                     6),
         "c         "},
        {"pattern",
         std::string("\x16\x19\x02"
                     "AB\x03",
                     6),
         "ABABAB    "},
        {"pattern with an ANSI sequence",
         std::string("\x16\x19\x04"
                     "\x1b[C-\x02",
                     8),
         " - -      "},
        {"empty pattern", std::string("\x16\x19\x00\x05x", 5), "x         "},
        {"pattern holding a repeat", std::string("\x16\x19\x03\x19=\x02\x02", 7), "====      "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal t(EMU_AVATAR, 2, 10);
        t.feed(c.bytes);
        EXPECT_EQ(t.row(0), c.row);
    }
}

TEST(EmuAvatar, PatternLongerThan32BytesReplaysTheFirst32)
{
    Terminal t(EMU_AVATAR, 4, 40);
    std::string pattern;
    for (int i = 0; i < 40; ++i)
        pattern += char('A' + i % 26);
    t.feed(std::string("\x16\x19\x28", 3) + pattern + std::string("\x01", 1) + "!");
    EXPECT_EQ(t.row(0), pattern.substr(0, 32) + "!       ");
}

TEST(EmuAvatar, PatternInANarrowWindowStaysInsideTheWorkBuffer)
{
    Terminal t(EMU_AVATAR, 1, 1);
    std::string pattern(32, '\x16'); // ^V ^V ... : commands that do nothing
    t.feed(std::string("\x16\x19\x20", 3) + pattern + std::string("\xff", 1));
    EXPECT_EQ(t.cursor(), (Pos{0, 0}));
}

// A pattern command: ^V ^Y, length, the pattern, count.
std::string pattern(const std::string& bytes, uint8_t count)
{
    return std::string("\x16\x19", 2) + char(bytes.size()) + bytes + char(count);
}

TEST(EmuAvatar, ReplayEndsInGroundAndReplaysNestedPatterns)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string row;
    } cases[] = {
        {"a sequence the pattern leaves open ends with it",
         pattern(std::string("\x19"
                             "A\x02",
                             3),
                 2) +
             pattern("\x1b[2", 1) + "C",
         "AAAAC               "},
        {"a pattern inside a pattern", pattern(pattern("A", 2), 2) + "B", "AAAAB               "},
        {"a pattern between other bytes", pattern(pattern("x", 5) + "y", 2), "xxxxxyxxxxxy        "},
        {"four levels deep", pattern(pattern(pattern(pattern("A", 2), 2), 2), 2), std::string(16, 'A') + "    "},
        {"a fifth level is taken but not replayed",
         pattern(pattern(pattern(pattern(pattern("A", 2), 2), 2), 2), 2) + "!", "!                   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal t(EMU_AVATAR, 2, 20);
        t.feed(c.bytes);
        EXPECT_EQ(t.row(0), c.row);
    }
}

// Three levels of 255 would write 255^3 bytes; one command replays at most 64 KiB, and the
// parser is back in ground after it.
TEST(EmuAvatar, NestedReplayIsBoundedPerCommand)
{
    Terminal t(EMU_AVATAR, 1, 16);
    t.feed(pattern(pattern(pattern("A", 255), 255), 255));
    // Every 16 bytes written scroll the one-row window once.
    const size_t written = t.scrollNotes.size() * 16;
    EXPECT_GT(written, 32u * 1024) << "nested patterns were replayed";
    EXPECT_LE(written, 64u * 1024);
    t.feed("\x0cZ");
    EXPECT_EQ(t.row(0), "Z               ");
}

TEST(EmuAvatar, CursorCommandsAndErase)
{
    Terminal t(EMU_AVATAR, 6, 12);
    t.feed("abcdefghij\x16\x08\x05\x0a");
    EXPECT_EQ(t.cursor(), (Pos{4, 9}));
    t.feed("\x16\x03\x16\x03\x16\x05\x16\x04X");
    EXPECT_EQ(t.charAt(3, 8), 'X');
    t.feed(std::string("\x16\x08\x00\x03", 4));
    EXPECT_EQ(t.cursor(), (Pos{3, 2}));
    t.feed(std::string("\x16\x08\x01\x00", 4));
    EXPECT_EQ(t.cursor(), (Pos{0, 2}));
    t.feed("\x16\x07");
    EXPECT_EQ(t.row(0), "ab          ");
    t.feed("\x16\x08\x63\x63");
    EXPECT_EQ(t.cursor(), (Pos{5, 11}));
    t.feed("\x16\x63z"); // unknown command ignored; z in the last cell scrolls at once
    EXPECT_EQ(t.charAt(4, 11), 'z');
}

TEST(EmuAvatar, FormFeedClearsWithDefaultAttributeAndAnsiStillWorks)
{
    Terminal t(EMU_AVATAR, 2, 4);
    t.feed("\x1b[44mab\x0c"
           "c\x1b[2;2Hd");
    EXPECT_EQ(t.screen(), "\n|c   |\n| d  |\ncursor 1,2\n");
}

} // namespace
