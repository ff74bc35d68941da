// Escaping notes for the one-line log format, and reading them back.
#include "core/note_escape.h"

#include <gtest/gtest.h>

using namespace telyx;

TEST(NoteEscapeTest, EscapesBackslashesAndLineBreaksAndDropsFinalLineEnds)
{
    struct Case {
        const char* note;
        const char* escaped;
        const char* readBack; // the note as the log gives it back
    };
    const Case cases[] = {
        {"two\r\nlines", "two\\r\\nlines", "two\r\nlines"},
        {"ends in a break\r\n", "ends in a break", "ends in a break"},
        {"ends\n\r\n\r", "ends", "ends"},
        {"\r\n", "", ""},
        {"a \\n is not a break", "a \\\\n is not a break", "a \\n is not a break"},
        {"\\", "\\\\", "\\"},
        {"lone\rcarriage return", "lone\\rcarriage return", "lone\rcarriage return"},
        {"\r\nleading break", "\\r\\nleading break", "\r\nleading break"},
        {"", "", ""},
        // Line feeds alone (as a text editor gives them) are written as CR LF.
        {"two\nlines", "two\\r\\nlines", "two\r\nlines"},
        {"\nleading", "\\r\\nleading", "\r\nleading"},
        {"a\n\nb", "a\\r\\n\\r\\nb", "a\r\n\r\nb"},
        {"a\r\n\nb\r\rc", "a\\r\\n\\r\\nb\\r\\rc", "a\r\n\r\nb\r\rc"},
        {"\\\n.", "\\\\\\r\\n.", "\\\r\n."},
        {"eight by\nte words", "eight by\\r\\nte words", "eight by\r\nte words"},
        {"sixteen bytes pl\nain", "sixteen bytes pl\\r\\nain", "sixteen bytes pl\r\nain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(EscapeNote(c.note), c.escaped);
        EXPECT_EQ(UnescapeNote(EscapeNote(c.note)), c.readBack);
        EXPECT_EQ(EscapeNote(UnescapeNote(c.escaped)), c.escaped) << "a written note is written again unchanged";
        std::string appended = "kept ";
        AppendEscapedNote(appended, c.note);
        EXPECT_EQ(appended, std::string("kept ") + c.escaped);
    }
}

TEST(NoteEscapeTest, EscapedNoteStaysWithinItsLongestLength)
{
    for (const std::string& note : {std::string(40, '\n'), std::string("x") + std::string(39, '\n'),
                                    std::string(40, '\\'), std::string(40, '\r')}) {
        const std::string escaped = EscapeNote("." + note);
        EXPECT_LE(escaped.size(), EscapedNoteMaxLength(note.size() + 1));
    }
    EXPECT_EQ(EscapeNote(".\n\n").size(), 1u);
    EXPECT_EQ(EscapeNote("\n\n.").size(), 9u);
    EXPECT_EQ(EscapedNoteMaxLength(3), 12u);
}

TEST(NoteEscapeTest, UnescapeTakesOtherBackslashesAsTheyAre)
{
    struct Case {
        const char* escaped;
        const char* note;
    };
    const Case cases[] = {
        {"\\x", "\\x"},      {"ends in \\", "ends in \\"}, {"\\\\n", "\\n"},
        {"\\\\\\n", "\\\n"}, {"\\r\\n", "\r\n"},           {"\\R\\N", "\\R\\N"},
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
