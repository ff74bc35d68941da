// Escaping notes for the one-line log format, and reading them back.
#include "core/note_escape.h"

#include <gtest/gtest.h>

using namespace telyx;

TEST(NoteEscapeTest, EscapesBackslashesAndLineBreaksAndDropsFinalLineEnds)
{
    struct Case {
        const char* note;
        const char* escaped;
    };
    const Case cases[] = {
        {"two\r\nlines", "two\\r\\nlines"},
        {"ends in a break\r\n", "ends in a break"},
        {"ends\n\r\n\r", "ends"},
        {"\r\n", ""},
        {"a \\n is not a break", "a \\\\n is not a break"},
        {"\\", "\\\\"},
        {"lone\rcarriage return", "lone\\rcarriage return"},
        {"\r\nleading break", "\\r\\nleading break"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(EscapeNote(c.note), c.escaped);
        // Every note comes back as it was, less its final line ends.
        EXPECT_EQ(UnescapeNote(EscapeNote(c.note)), std::string(TrimLineEnds(c.note)));
    }
}

TEST(NoteEscapeTest, UnescapeTakesOtherBackslashesAsTheyAre)
{
    struct Case {
        const char* escaped;
        const char* note;
    };
    const Case cases[] = {
        {"\\x", "\\x"},
        {"ends in \\", "ends in \\"},
        {"\\\\n", "\\n"},
        {"\\\\\\n", "\\\n"},
        {"\\r\\n", "\r\n"},
        {"\\R\\N", "\\R\\N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(UnescapeNote(c.escaped), c.note);
    }
}

TEST(NoteEscapeTest, NotesSurviveRepeatedRewrites)
{
    const std::string note = "C:\\path\\n\r\nsecond \\\\ line\\";
    std::string escaped = EscapeNote(note);
    for (int i = 0; i < 5; ++i)
        escaped = EscapeNote(UnescapeNote(escaped));
    EXPECT_EQ(UnescapeNote(escaped), note);
}
