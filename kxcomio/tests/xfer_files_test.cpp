// File services of the transfers: send lists, receive names (including hostile names from a
// remote), opening modes, the information text and file times.
#include "xfer/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kxcomio;

namespace {

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/kxfer-files-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path_); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name, const std::string& content = "x") const
    {
        std::string full = path_ + "/" + name;
        std::ofstream(full, std::ios::binary) << content;
        return full;
    }

private:
    std::string path_;
};

// Sets TZ for one test and puts the previous value back.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            old_ = old, hadOld_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

std::vector<std::string> names(XferFileEntry* list)
{
    std::vector<std::string> result;
    for (XferFileEntry* e = list; e != nullptr; e = e->pNext)
        result.push_back(e->pszName);
    return result;
}

} // namespace

TEST(XferSendList, QuotedPathThenWildcardMatchesInOrder)
{
    TempDir dir;
    std::string quoted = dir.file("my file, v2.txt", "12345");
    dir.file("a.dat");
    dir.file("b.dat");
    dir.file(".hidden.dat");
    fs::create_directory(dir.path() + "/sub.dat");
    std::string specs = "\"" + quoted + "\" ,\t" + dir.path() + "/*.dat  " + dir.path() + "/no-such-dir/x.bin";
    bool noMemory = true;
    XferFileEntry* list = XferBuildSendList(specs.c_str(), 'Y', &noMemory);
    EXPECT_FALSE(noMemory);
    std::vector<std::string> got = names(list);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], quoted);
    EXPECT_EQ(std::set<std::string>(got.begin() + 1, got.end()),
              (std::set<std::string>{dir.path() + "/a.dat", dir.path() + "/b.dat"}));
    uint64_t size = 0;
    uint64_t time = 0;
    XferParseFileInfo(list->pszInfo, std::strlen(list->pszInfo), &size, &time);
    EXPECT_EQ(size, 5u);
    EXPECT_NE(time, 0u);
    XferFreeSendList(list);
}

TEST(XferSendList, MissingFileIsListedWithZeroInfoAndNothingMatchedGivesNull)
{
    TempDir dir;
    std::string missing = dir.path() + "/absent.bin";
    bool noMemory = true;
    XferFileEntry* list = XferBuildSendList(missing.c_str(), 'Z', &noMemory);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->pszName, missing.c_str());
    EXPECT_STREQ(list->pszInfo, "0 0");
    XferFreeSendList(list);

    std::string none = dir.path() + "/*.nothing";
    EXPECT_EQ(XferBuildSendList(none.c_str(), 'Z', &noMemory), nullptr);
    EXPECT_FALSE(noMemory);
    EXPECT_EQ(XferBuildSendList("   ,, ", 'Z', &noMemory), nullptr);
}

TEST(XferSendList, EscapedCharactersInQuotesAreTakenLiterally)
{
    // Inside quotes \" \\ \* \? \[ stand for themselves: a name holding them is listed as
    // it is, never searched; unescaped wildcards beside them still search.
    TempDir dir;
    for (const char* name : {"a\"b c", "star*", "star1", "star2", "q?", "x,y", "back\\slash", "[ab]", "a", "b"})
        dir.file(name);
    struct Case {
        const char* spec; // after the directory and its slash
        std::set<std::string> names;
    } cases[] = {
        {"a\\\"b c", {"a\"b c"}},
        {"star\\*", {"star*"}},
        {"q\\?", {"q?"}},
        {"x,y", {"x,y"}},
        {"back\\\\slash", {"back\\slash"}},
        {"\\[ab]", {"[ab]"}},
        {"st\\?r*", {}},                        // a literal ? matches nothing here
        {"star*", {"star*", "star1", "star2"}}, // the wildcard still searches
        {"\\[ab\\]*", {"[ab]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        std::string specs = "\"" + dir.path() + "/" + c.spec + "\"";
        XferFileEntry* list = XferBuildSendList(specs.c_str(), 'Y', nullptr);
        std::vector<std::string> got = names(list);
        std::set<std::string> shortNames;
        for (const std::string& full : got)
            shortNames.insert(full.substr(full.rfind('/') + 1));
        EXPECT_EQ(shortNames, c.names);
        EXPECT_EQ(got.size(), c.names.size()) << "each file once";
        XferFreeSendList(list);
    }
}

TEST(XferSendList, RelativeSpecificationBecomesFullPath)
{
    TempDir dir;
    dir.file("rel.txt");
    std::string cwd = fs::current_path();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    XferFileEntry* list = XferBuildSendList("rel.txt", 'Y', nullptr);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list->pszName), fs::canonical(dir.path()).string() + "/rel.txt");
    XferFreeSendList(list);
}

TEST(XferSendList, NameAsSentDropsDriveAndOptionallyDirectories)
{
    EXPECT_EQ(XferSendName("C:/work/report.txt", false), "/work/report.txt");
    EXPECT_EQ(XferSendName("C:/work/report.txt", true), "report.txt");
    EXPECT_EQ(XferSendName("/home/u/data.bin", true), "data.bin");
    EXPECT_EQ(XferSendName("plain", true), "plain");
}

struct NameCase {
    const char* sent;
    XferNameRules rules;
    const char* local;    // name inside the receive directory
    const char* longName; // kept in the attribute, or null
};

class XferReceiveNameTest : public ::testing::TestWithParam<NameCase> { };

TEST_P(XferReceiveNameTest, MakesLocalName)
{
    const NameCase& c = GetParam();
    std::unique_ptr<XferEaList> ea;
    std::string path = XferMakeReceiveNameWith(c.sent, "/recv/", c.rules, &ea);
    EXPECT_EQ(path, std::string("/recv/") + c.local);
    if (c.longName == nullptr) {
        EXPECT_EQ(ea, nullptr);
    } else {
        ASSERT_NE(ea, nullptr);
        EXPECT_EQ(ea->name, "user.LONGNAME");
        EXPECT_EQ(ea->type, 0xFFFD);
        EXPECT_EQ(ea->value, std::string(c.longName) + std::string(1, '\0'));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, XferReceiveNameTest,
    ::testing::Values(NameCase{"reports/annual.report.text", XferNameRules::Posix, "annual.report.text", nullptr},
                      NameCase{"C:\\reports\\annual.report.text", XferNameRules::ShortFat, "annual_r.tex",
                               "annual.report.text"},
                      NameCase{".profile", XferNameRules::ShortFat, "@.pro", ".profile"},
                      NameCase{"what?.*", XferNameRules::Posix, "what$.$", nullptr},
                      NameCase{"a<b>.txt", XferNameRules::LongFat, "a!b!.txt", nullptr},
                      NameCase{"x[1]+y=z;.c", XferNameRules::ShortFat, "x!1!!y!z.c", "x[1]+y=z;.c"},
                      NameCase{"verylongname", XferNameRules::ShortFat, "verylong", "verylongname"},
                      // Hostile names: nothing leaves the receive directory.
                      NameCase{"../../etc/passwd", XferNameRules::Posix, "passwd", nullptr},
                      NameCase{"/etc/shadow", XferNameRules::Posix, "shadow", nullptr},
                      NameCase{"..\\..\\boot.ini", XferNameRules::Posix, "boot.ini", nullptr},
                      NameCase{"D:autoexec.bat", XferNameRules::Posix, "autoexec.bat", nullptr},
                      NameCase{"..", XferNameRules::Posix, "transfer.fil", nullptr},
                      NameCase{"dir/..", XferNameRules::Posix, "transfer.fil", nullptr},
                      NameCase{".", XferNameRules::Posix, "transfer.fil", nullptr},
                      NameCase{"", XferNameRules::Posix, "transfer.fil", nullptr},
                      NameCase{"dir/", XferNameRules::Posix, "transfer.fil", nullptr},
                      NameCase{"C:", XferNameRules::Posix, "transfer.fil", nullptr},
                      NameCase{"bad\x01name\x1b[2J\x7f.txt", XferNameRules::Posix, "bad!name![2J!.txt", nullptr},
                      NameCase{"tab\there\nnl", XferNameRules::LongFat, "tab!here!nl", nullptr}));

TEST(XferReceiveName, OverlongNameIsShortenedAndKeptInAttribute)
{
    std::string longName(300, 'n');
    longName += ".data";
    std::unique_ptr<XferEaList> ea;
    std::string path = XferMakeReceiveNameWith("../" + longName, "/recv/", XferNameRules::Posix, &ea);
    EXPECT_EQ(path, "/recv/nnnnnnnn.dat");
    ASSERT_NE(ea, nullptr);
    EXPECT_EQ(ea->value.size(), longName.size() + 1);

    std::string noDot(300, 'q');
    EXPECT_EQ(XferMakeReceiveNameWith(noDot, "/recv/", XferNameRules::Posix, nullptr), "/recv/qqqqqqqq");
}

TEST(XferReceiveName, DirectoryIsResolvedAndMissingDirectoryFallsBackToCurrent)
{
    TempDir dir;
    std::string real = fs::canonical(dir.path()).string();
    EXPECT_EQ(XferMakeReceiveName("f.txt", (dir.path() + "/./").c_str(), nullptr), real + "/f.txt");
    std::string cwd = fs::current_path().string();
    if (cwd.back() != '/')
        cwd += '/';
    EXPECT_EQ(XferMakeReceiveName("f.txt", nullptr, nullptr), cwd + "f.txt");
    EXPECT_EQ(XferMakeReceiveName("f.txt", "", nullptr), cwd + "f.txt");
}

TEST(XferFiles, CreateReplacesAndKeepsLongNameAttribute)
{
    TempDir dir;
    std::string path = dir.file("target.bin", "old contents that are long");
    XferEaList ea{"user.LONGNAME", 0xFFFD, std::string("a very long name.text") + '\0'};
    {
        XferFile file = XferCreate(path.c_str(), 10, &ea);
        ASSERT_TRUE(file.isOpen());
        const uint8_t data[] = {1, 2, 3};
        EXPECT_TRUE(file.write(data));
    }
    EXPECT_EQ(fs::file_size(path), 3u);
    char value[64] = {};
    ssize_t n = getxattr(path.c_str(), "user.LONGNAME", value, sizeof value);
    if (n < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
        GTEST_SKIP() << "file system of /tmp keeps no user attributes";
    ASSERT_EQ(n, static_cast<ssize_t>(ea.value.size()));
    EXPECT_STREQ(value, "a very long name.text");
}

TEST(XferFiles, AppendReportsLengthAndReadOpensOnlyExistingFiles)
{
    TempDir dir;
    std::string path = dir.file("partial.bin", "0123456789");
    uint64_t length = 0;
    XferFile file = XferOpenAppend(path.c_str(), &length);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(length, 10u);
    const uint8_t more[] = {'A', 'B'};
    EXPECT_TRUE(file.write(more));
    file.close();
    EXPECT_EQ(fs::file_size(path), 12u);

    EXPECT_FALSE(XferOpenRead((dir.path() + "/missing").c_str()).isOpen());
    EXPECT_FALSE(XferOpenRead(dir.path().c_str()).isOpen()) << "a directory is not a file to send";
    EXPECT_TRUE(XferExists(path.c_str()));
    EXPECT_FALSE(XferExists((dir.path() + "/missing").c_str()));
}

TEST(XferFiles, ReceivedFileIsNeverWrittenThroughASymbolicLink)
{
    TempDir dir;
    TempDir outside;
    std::string victim = outside.file("victim.txt", "keep me");
    std::string link = dir.path() + "/innocent.txt";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    EXPECT_FALSE(XferCreate(link.c_str(), 0, nullptr).isOpen());
    EXPECT_FALSE(XferOpenAppend(link.c_str(), nullptr).isOpen());
    std::ifstream in(victim);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
}

TEST(XferFiles, HugeAnnouncedSizeDoesNotGrowTheFile)
{
    TempDir dir;
    std::string path = dir.path() + "/huge.bin";
    XferFile file = XferCreate(path.c_str(), 0xFFFFFFFFFFull, nullptr);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.size(), 0u);
}

TEST(XferFileInfo, FormatsDecimalSizeAndOctalTime)
{
    EXPECT_EQ(XferFormatFileInfo(0, 0), "0 0");
    EXPECT_EQ(XferFormatFileInfo(2900, 01234567), "2900 1234567");
    EXPECT_EQ(XferFormatFileInfo(4509715660ull, 017777777777ull), "4509715660 17777777777");
}

TEST(XferFileInfo, ParsesLeniently)
{
    struct Case {
        const char* text;
        uint64_t size;
        uint64_t time;
    } cases[] = {
        {"0 0", 0, 0},
        {"2900 1234567", 2900, 01234567},
        {"  12   17 0100644 0 3 99", 12, 017},
        {"12 18", 12, 1}, // 8 is not an octal digit
        {"abc", 0, 0},
        {"", 0, 0},
        {"77", 77, 0},
        {"5\t7", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint64_t size = 99;
        uint64_t time = 99;
        XferParseFileInfo(c.text, std::strlen(c.text), &size, &time);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(time, c.time);
    }
}

TEST(XferTimes, LocalTimeSentAsUtcFollowsTheZoneRulesOfThatDate)
{
    ZoneScope zone("America/New_York");
    // 2020-07-01 12:00 UTC is 08:00 EDT: daylight saving from March under the rules since
    // 2007 (a fixed April rule would also say EDT here, but not on 2020-03-20).
    EXPECT_EQ(XferTimeForSendWith(1593604800, false), 1593604800u - 4 * 3600);
    // 2020-03-20 12:00 UTC: already EDT (second Sunday of March), 08:00 local.
    EXPECT_EQ(XferTimeForSendWith(1584705600, false), 1584705600u - 4 * 3600);
    // 2020-01-15 12:00 UTC: EST, 07:00 local.
    EXPECT_EQ(XferTimeForSendWith(1579089600, false), 1579089600u - 5 * 3600);
    EXPECT_EQ(XferTimeForSendWith(1579089600, true), 1579089600u);
}

TEST(XferTimes, ReceivedTimesRoundTripAndEarlyTimesAreRefused)
{
    ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
    for (time_t t : {time_t(1584705600), time_t(1593604800), time_t(1604232000)}) {
        SCOPED_TRACE(t);
        time_t back = 0;
        ASSERT_TRUE(XferTimeFromReceived(XferTimeForSendWith(t, false), false, &back));
        EXPECT_EQ(back, t);
        ASSERT_TRUE(XferTimeFromReceived(t, true, &back));
        EXPECT_EQ(back, t);
    }
    time_t ignored = 0;
    EXPECT_FALSE(XferTimeFromReceived(0, false, &ignored));
    EXPECT_FALSE(XferTimeFromReceived(315532800 - 3600, false, &ignored)); // 1979-12-31 23:00
    EXPECT_FALSE(XferTimeFromReceived(~0ull, true, &ignored));
}

TEST(XferTimes, SetFileTimeChangesModificationTimeOnly)
{
    ZoneScope zone("UTC");
    TempDir dir;
    std::string path = dir.file("dated.txt");
    EXPECT_TRUE(XferSetFileTime(path.c_str(), 1600000000, 'Y'));
    struct stat st { };
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1600000000);
    EXPECT_FALSE(XferSetFileTime(path.c_str(), 0, 'Y')) << "time 0 leaves the file alone";
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1600000000);
}
