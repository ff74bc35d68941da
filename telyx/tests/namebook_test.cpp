// The name book: macro file rules, phone-book lines, the two look-ups and saving the list.
#include "core/namebook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace telyx;

namespace {

QString dataFile(const char* name)
{
    return QString::fromUtf8(KX_TEST_DATA_DIR "/namebook/") + QString::fromUtf8(name);
}

const QString kMacroFile = dataFile("macros.txt");
const QString kQuotedBook = dataFile("phonebook_quoted.txt");
const QString kPlainBook = dataFile("phonebook_plain.txt");

MacroList loadedFixture()
{
    MacroList list;
    EXPECT_TRUE(LoadMacros(list, kMacroFile));
    return list;
}

QString resolved(QString text, const MacroList& list, const QString& phoneBook = {})
{
    ResolveName(text, list, phoneBook);
    return text;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

} // namespace

TEST(MacroFile, KeepsLinesStartingWithALetterAndHoldingABlank)
{
    const MacroList list = loadedFixture();
    const std::vector<MacroEntry> expected = {
        {"office", "555-1234"},
        {"home", "555-9999"},
        {QString::fromUtf8("Büro"), "030-1234"},
        {QString::fromUtf8("Müller"), "089-5555"}, // a Latin-1 line keeps its letters
        {"Abcdefghijklmnopqrstuvwxyzabcdef", "555-0040"},
        {"longnumber", "12345678901234567890123456789012"},
        {"office", "555-4321"},
        {"last", "555-0099"}, // no line end at the end of the file
    };
    EXPECT_EQ(list.entries, expected);
    EXPECT_FALSE(list.fListChanged);
    EXPECT_FALSE(list.fSaveNeeded);
}

TEST(MacroFile, MissingOrUnnamedFileLeavesTheListEmpty)
{
    MacroList list = loadedFixture();
    EXPECT_FALSE(LoadMacros(list, dataFile("no-such-file.txt")));
    EXPECT_TRUE(list.entries.empty());
    list = loadedFixture();
    EXPECT_FALSE(LoadMacros(list, QString()));
    EXPECT_TRUE(list.entries.empty());
}

TEST(MacroFile, SplitsAtTheFirstBlankAndKeepsTheRestAsTheNumber)
{
    const auto entries = ParseMacroText("fax  +1 555 0100 \nx\ty\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].szName.toStdString(), "fax");
    EXPECT_EQ(entries[0].szNumber.toStdString(), "+1 555 0100 ");
}

TEST(MacroFile, CutsByCharactersNotBytes)
{
    const QString name = QString(40, QChar(0x00E9)); // é, two bytes in UTF-8
    const auto entries = ParseMacroText(name.toUtf8() + " 1\r\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].szName, QString(32, QChar(0x00E9)));
}

TEST(ResolveName, FindsMacrosWithoutRegardToCase)
{
    const MacroList list = loadedFixture();
    struct Case {
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {"OFFICE", "555-1234"}, // the first of two equal names wins
        {"Office", "555-1234"},
        {"b\xc3\x9c"
         "RO",
         "030-1234"},
        {"M\xc3\x9c"
         "LLER",
         "089-5555"},
        {"abcdefghijklmnopqrstuvwxyzabcdef", "555-0040"}, // resolves under the cut name
        {"Abcdefghijklmnopqrstuvwxyzabcdefghijklmn", "Abcdefghijklmnopqrstuvwxyzabcdefghijklmn"},
        {"indented", "indented"},
        {"oneword", "oneword"},
        {"7seven", "7seven"},
        {"555-1234", "555-1234"},
        {"", ""},
        {"offic", "offic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(resolved(QString::fromUtf8(c.typed), list).toStdString(), c.expected);
    }
}

struct LineCase {
    const char* line;
    std::array<const char*, kPhoneBookFields> fields;
};

TEST(PhoneBookLine, SplitsQuotedAndPlainFields)
{
    const LineCase cases[] = {
        {R"("Smith","","","","John","555-9876")", {"Smith", "", "", "", "John", "555-9876"}},
        {"Smith,,,,John,555-9876", {"Smith", "", "", "", "John", "555-9876"}},
        {R"("Doe, Jr.",a,"b,c",,"Jane",1)", {"Doe, Jr.", "a", "b,c", "", "Jane", "1"}},
        {"Short,x", {"Short", "x", "", "", "", ""}},
        {"", {"", "", "", "", "", ""}},
        {"a,b,c,d,e,f,g,h", {"a", "b", "c", "d", "e", "f"}},
        {R"("open,b,c)", {"open,b,c", "", "", "", "", ""}},
        {R"("a"x,y)", {"a", "x", "y", "", "", ""}},
        {"a,b,", {"a", "b", "", "", "", ""}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const PhoneBookFields fields = ReadPhoneBookLine(QString::fromUtf8(c.line));
        for (int i = 0; i < kPhoneBookFields; ++i)
            EXPECT_EQ(fields[i].toStdString(), c.fields[i]) << "field " << i + 1;
    }
}

class PhoneBookLookup : public ::testing::TestWithParam<const char*> {
protected:
    QString book() const { return dataFile(GetParam()); }
};

TEST_P(PhoneBookLookup, ResolvesFullAndLastNames)
{
    const MacroList empty;
    struct Case {
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {"John Smith", "555-9876"}, {"Smith", "555-9876"},
        {"smith", "555-9876"},      {"JOHN SMITH", "555-9876"},
        {"Acme Corp", "555-2222"},  {"\xc3\xa5sa \xc3\xa5ngstr\xc3\xb6m", "555-3333"}, // lower case of "Åsa Ångström"
        {"Nonumber", "Nonumber"},                                                      // no number: skipped
        {"Toolong", "Toolong"}, // 33 characters: cannot be dialled
        {"John", "John"},           {"Short", "Short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(resolved(QString::fromUtf8(c.typed), empty, book()).toStdString(), c.expected);
    }
}

TEST_P(PhoneBookLookup, FindsTheNameForANumberWithAnEmptyMacroList)
{
    const MacroList empty;
    EXPECT_EQ(FindNameForNumber(u"555-9876", empty, book()).value_or("-").toStdString(), "John Smith");
    EXPECT_EQ(FindNameForNumber(u"555-2222", empty, book()).value_or("-").toStdString(), "Acme Corp");
    EXPECT_FALSE(FindNameForNumber(u"123456789012345678901234567890123", empty, book()));
    EXPECT_FALSE(FindNameForNumber(u"", empty, book()));
    EXPECT_FALSE(FindNameForNumber(u"555-0000", empty, book()));
}

INSTANTIATE_TEST_SUITE_P(QuotedAndPlain, PhoneBookLookup,
                         ::testing::Values("phonebook_quoted.txt", "phonebook_plain.txt"));

TEST(Lookups, MacrosComeBeforeThePhoneBook)
{
    MacroList list;
    list.entries = {{"Smith", "555-0000"}, {"Desk", "555-9876"}};
    EXPECT_EQ(resolved("smith", list, kQuotedBook).toStdString(), "555-0000");
    EXPECT_EQ(FindNameForNumber(u"555-9876", list, kQuotedBook).value_or("-").toStdString(), "Desk");
    EXPECT_EQ(FindNameForNumber(u"555-2222", list, kQuotedBook).value_or("-").toStdString(), "Acme Corp");
}

TEST(Lookups, AMissingPhoneBookFindsNothing)
{
    const MacroList empty;
    EXPECT_EQ(resolved("Smith", empty, dataFile("no-such-book.txt")).toStdString(), "Smith");
    EXPECT_FALSE(FindNameForNumber(u"555-9876", empty, dataFile("no-such-book.txt")));
}

TEST(SaveMacros, WritesOnlyWhenNeededAndReadsBackTheSameList)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("krdx.Mac");
    MacroList list = loadedFixture();

    EXPECT_TRUE(SaveMacros(list, path));
    EXPECT_FALSE(QFile::exists(path)) << "nothing changed, nothing written";

    list.fSaveNeeded = true;
    EXPECT_TRUE(SaveMacros(list, path));
    EXPECT_FALSE(list.fSaveNeeded);
    EXPECT_TRUE(readAll(path).startsWith("office 555-1234\r\nhome 555-9999\r\nB\xc3\xbcro 030-1234\r\n"));

    MacroList reread;
    ASSERT_TRUE(LoadMacros(reread, path));
    EXPECT_EQ(reread.entries, list.entries);
}

TEST(SaveMacros, ReplacesTheWholeFileAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("krdx.Mac");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("zzz 1\r\nyyy 2\r\nxxx 3\r\nwww 4\r\n");
    }
    MacroList list;
    list.entries = {{"a", "1"}};
    list.fSaveNeeded = true;
    ASSERT_TRUE(SaveMacros(list, path));
    EXPECT_EQ(readAll(path), QByteArray("a 1\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"krdx.Mac"});
}

TEST(SaveMacros, AFailedWriteKeepsTheOldFileAndTheFlag)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing-folder/krdx.Mac");
    MacroList list;
    list.entries = {{"a", "1"}};
    list.fSaveNeeded = true;
    EXPECT_FALSE(SaveMacros(list, path));
    EXPECT_TRUE(list.fSaveNeeded);
    EXPECT_FALSE(QFile::exists(path));

    // A folder standing where the file should be: nothing is written over it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("krdx.Mac"));
    EXPECT_FALSE(SaveMacros(list, dir.filePath("krdx.Mac")));
    EXPECT_TRUE(QFileInfo(dir.filePath("krdx.Mac")).isDir());
}

TEST(SaveMacros, AMacroFileReachedThroughALinkStaysALink)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("real.Mac");
    const QString link = dir.filePath("krdx.Mac");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old 1\r\n");
    }
    ASSERT_TRUE(QFile::link(target, link));
    MacroList list;
    list.entries = {{"new", "2"}};
    list.fSaveNeeded = true;
    ASSERT_TRUE(SaveMacros(list, link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(target), QByteArray("new 2\r\n"));
}
