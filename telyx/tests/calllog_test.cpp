// Call log files: lines byte-exact against hand-written fixtures, loading and rewriting old
// logs unchanged, lines that are not calls kept, atomic rewrites and single-write appends.
#include "core/calllog.h"
#include "core/calllog_line.h"
#include "core/clock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "file_bytes.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace telyx;

namespace {

QString fixture(const char* name) { return QStringLiteral(KX_TEST_DATA_DIR "/calllog/") + QString::fromLatin1(name); }

std::string fixtureBytes(const char* name) { return readBytes(fixture(name)); }

class CallLogTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

struct Appended {
    DATETIME start;
    DATETIME end;
    bool callback;
    const char* number;
    const char* name;
    const char* note;
};

} // namespace

TEST_F(CallLogTest, AppendedLinesMatchTheHandWrittenFixtureByteForByte)
{
    const Appended calls[] = {
        {MakeDateTime(1996, 3, 5, 9, 59, 30), MakeDateTime(1996, 3, 5, 10, 0, 10), false, "555-1234", "Ann Smith",
         "Line one\r\nLine two"},
        // A three-digit year takes four places; separators and line breaks in the number and
        // name become blanks; backslashes are doubled; the note's final CR LF goes.
        {MakeDateTime(996, 2, 29, 12, 0, 0), MakeDateTime(996, 2, 29, 12, 0, 5), true,
         "12\x04"
         "34",
         "Bob\r\nJr", "C:\\new\\tab\\ and \\n stays\r\n"},
        // Past midnight: dated on the start day, the end time is simply earlier.
        {MakeDateTime(2024, 12, 31, 23, 59, 50), MakeDateTime(2025, 1, 1, 0, 0, 20), false, "", "", "\r\n\r\n"},
        {MakeDateTime(12, 1, 1, 0, 0, 0), MakeDateTime(12, 1, 1, 0, 0, 1), true, "+44 20 7946 0000", "Zoë Ångström",
         "ünïcödé\nnote"}, // a line feed alone is written as CR LF
    };
    const QString log = path("appended.log");
    for (const Appended& call : calls)
        ASSERT_TRUE(AppendCallLine(log, call.start, call.end, call.callback, QString::fromUtf8(call.number),
                                   QString::fromUtf8(call.name), QString::fromUtf8(call.note)));
    EXPECT_EQ(readBytes(log), fixtureBytes("appended.log"));
}

TEST_F(CallLogTest, AppendFailsWithoutWritingWhenTheLogCannotBeOpened)
{
    const QString log = path("no-such-folder/in.log");
    const DATETIME now = MakeDateTime(2001, 1, 1, 1, 1, 1);
    EXPECT_FALSE(AppendCallLine(log, now, now, false, "1", "a", "b"));
    EXPECT_FALSE(QFile::exists(log));
}

// Runs body in a child process whose files may not grow past limit bytes (a full disk, for
// real) and returns its exit status.
template <typename Body>
int exitStatusWithFileSizeLimit(rlim_t limit, Body body)
{
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit fileSize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(CallLogTest, FailedAppendCutsThePartialLineSoTheNextCallLoadsCleanly)
{
    const QString log = path("in.log");
    const DATETIME start = MakeDateTime(2026, 12, 16, 9, 0, 0);
    const DATETIME end = MakeDateTime(2026, 12, 16, 9, 5, 0);
    ASSERT_TRUE(AppendCallLine(log, start, end, false, "555-0001", "First", "kept"));
    const std::string before = readBytes(log);

    // Room for the date and a little more of the next line, not for all of it.
    const int status = exitStatusWithFileSizeLimit(before.size() + 28, [&] {
        return AppendCallLine(log, start, end, true, "555-0002", "Lost", "a note longer than the room left") ? 1 : 0;
    });
    ASSERT_EQ(status, 0) << "the append should have failed";
    EXPECT_EQ(readBytes(log), before) << "a partial line stayed in the log";

    ASSERT_TRUE(AppendCallLine(log, end, end, true, "555-0003", "Second", ""));
    CallLogData data;
    ASSERT_EQ(LoadCallLog(kInboundLog, log, data), 2u);
    EXPECT_TRUE(data.keptLines[kInboundLog].empty());
    EXPECT_STREQ(data.records[0].pszNumber, "555-0001");
    EXPECT_STREQ(data.records[1].pszNumber, "555-0003");
    EXPECT_STREQ(data.records[1].pszName, "Second");
    EXPECT_EQ(data.records[1].iLine, 1u);
}

TEST_F(CallLogTest, OldFormatLogLoadsUnchangedAndRewritesByteIdentically)
{
    const QString inbound = path("in.log");
    QFile::copy(fixture("old_format.log"), inbound);
    CallLogData data;
    ASSERT_EQ(LoadCallLogs(inbound, path("missing-out.log"), data), 5u);

    const CallRecord& first = data.records[0];
    EXPECT_EQ(first.date.year, 1995);
    EXPECT_EQ(first.date.month, 1);
    EXPECT_EQ(first.date.day, 2);
    EXPECT_EQ(first.timeStart.hours, 8);
    EXPECT_EQ(first.timeStart.minutes, 15);
    EXPECT_EQ(first.timeEnd.seconds, 12);
    EXPECT_STREQ(first.pszDirection, "i");
    EXPECT_STREQ(first.pszCallbackMark, " ");
    EXPECT_EQ(first.fNoCallback, 1u);
    EXPECT_STREQ(first.pszNumber, "0171 555 0101");
    EXPECT_STREQ(first.pszName, "Harris Ltd");
    EXPECT_STREQ(first.pszNote, "Order 4711\r\nDeliver Friday");

    const CallRecord& callback = data.records[1];
    EXPECT_STREQ(callback.pszCallbackMark, "*");
    EXPECT_EQ(callback.fNoCallback, 0u);

    const CallRecord& pastMidnight = data.records[2];
    EXPECT_EQ(pastMidnight.timeStart.hours, 23);
    EXPECT_EQ(pastMidnight.timeEnd.hours, 0);
    EXPECT_STREQ(pastMidnight.pszNote, "Past midnight\r\n\\\\server\\share");

    EXPECT_STREQ(data.records[3].pszNumber, "");
    EXPECT_STREQ(data.records[3].pszNote, "");
    EXPECT_STREQ(data.records[4].pszNote, "Tel. \\x and \\r are not breaks");
    for (size_t i = 0; i < data.records.size(); ++i) {
        EXPECT_EQ(data.records[i].iLine, i);
        EXPECT_EQ(data.records[i].iLog, kInboundLog);
        EXPECT_EQ(data.records[i].fDeleted, 0u);
    }
    EXPECT_TRUE(data.keptLines[0].empty());

    ASSERT_TRUE(RewriteCallLog(kInboundLog, inbound, data));
    EXPECT_EQ(readBytes(inbound), fixtureBytes("old_format.log"));
}

TEST_F(CallLogTest, LinesThatAreNotCallsAreKeptAndEmptyLinesCounted)
{
    const QString outbound = path("out.log");
    QFile::copy(fixture("mixed.log"), outbound);
    CallLogData data;
    ASSERT_EQ(LoadCallLogs(path("missing-in.log"), outbound, data), 3u);

    EXPECT_EQ(data.records[0].iLine, 0u);
    EXPECT_EQ(data.records[1].iLine, 5u); // two empty lines and two other lines before it
    EXPECT_EQ(data.records[2].iLine, 7u);
    for (const CallRecord& record : data.records) {
        EXPECT_STREQ(record.pszDirection, "o");
        EXPECT_EQ(record.iLog, kOutboundLog);
    }
    // Invalid UTF-8 is read as Latin-1.
    EXPECT_STREQ(data.records[1].pszName, "Müller");
    EXPECT_STREQ(data.records[1].pszNote, "Straße");
    // Long numbers and names are loaded whole; a line of nearly 4000 characters is read whole.
    EXPECT_STREQ(data.records[2].pszNumber, "0123456789012345678901234567890123456789");
    EXPECT_STREQ(data.records[2].pszName, "A name that is longer than thirty-one characters");
    const std::string note = data.records[2].pszNote;
    EXPECT_EQ(note.rfind("paragraph 000", 0), 0u);
    EXPECT_NE(note.find("paragraph 119 of a long note"), std::string::npos);
    EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 119);

    ASSERT_EQ(data.keptLines[1].size(), 4u);
    EXPECT_EQ(data.keptLines[1][0], "short line");
    EXPECT_TRUE(data.keptLines[0].empty());

    ASSERT_TRUE(RewriteCallLog(kOutboundLog, outbound, data));
    EXPECT_EQ(readBytes(outbound), fixtureBytes("mixed_rewritten.log"));
}

TEST_F(CallLogTest, RewriteWritesOnlyItsLogsLiveRecordsInTheGivenOrder)
{
    const QString inbound = path("in.log");
    const QString outbound = path("out.log");
    QFile::copy(fixture("old_format.log"), inbound);
    QFile::copy(fixture("old_format.log"), outbound);
    CallLogData data;
    ASSERT_EQ(LoadCallLogs(inbound, outbound, data), 10u);

    // Newest first, the second call deleted, the third edited.
    std::vector<const CallRecord*> order;
    for (auto it = data.records.rbegin(); it != data.records.rend(); ++it)
        order.push_back(&*it);
    data.records[1].fDeleted = 1;
    SetCallRecordTexts(data.records[2], "999", "Renamed", "two\r\nlines");
    SetCallRecordCallback(data.records[2], true);

    ASSERT_TRUE(RewriteCallLog(kInboundLog, inbound, order, data.keptLines[kInboundLog]));
    CallLogData reread;
    ASSERT_EQ(LoadCallLog(kInboundLog, inbound, reread), 4u);
    EXPECT_STREQ(reread.records[0].pszNote, "Tel. \\x and \\r are not breaks");
    EXPECT_STREQ(reread.records[1].pszNumber, "");
    EXPECT_STREQ(reread.records[2].pszName, "Renamed");
    EXPECT_STREQ(reread.records[2].pszNote, "two\r\nlines");
    EXPECT_STREQ(reread.records[2].pszCallbackMark, "*");
    EXPECT_STREQ(reread.records[3].pszName, "Harris Ltd");
    // The other log is untouched.
    EXPECT_EQ(readBytes(outbound), fixtureBytes("old_format.log"));
}

TEST_F(CallLogTest, RewriteCallLogsRewritesOnlyTheLogsMarkedModified)
{
    const QString inbound = path("in.log");
    const QString outbound = path("out.log");
    QFile::copy(fixture("old_format.log"), inbound);
    QFile::copy(fixture("mixed.log"), outbound);
    CallLogData data;
    ASSERT_EQ(LoadCallLogs(inbound, outbound, data), 8u);
    for (CallRecord& record : data.records)
        record.fDeleted = record.iLine == 0 ? 1 : 0;
    std::vector<const CallRecord*> order;
    for (const CallRecord& record : data.records)
        order.push_back(&record);

    ASSERT_TRUE(RewriteCallLogs(2, inbound, outbound, order, data.keptLines));
    EXPECT_EQ(readBytes(inbound), fixtureBytes("old_format.log"));
    CallLogData reread;
    EXPECT_EQ(LoadCallLogs(inbound, outbound, reread), 7u);
    EXPECT_EQ(reread.keptLines[kOutboundLog], data.keptLines[kOutboundLog]);

    ASSERT_TRUE(RewriteCallLogs(3, inbound, outbound, order, data.keptLines));
    CallLogData both;
    EXPECT_EQ(LoadCallLogs(inbound, outbound, both), 6u);
    EXPECT_FALSE(RewriteCallLogs(1, path("gone/in.log"), outbound, order, data.keptLines));
}

TEST_F(CallLogTest, FailedRewriteLeavesTheLogAsItWas)
{
    const QString inbound = path("in.log");
    QFile::copy(fixture("mixed.log"), inbound);
    const std::string before = readBytes(inbound);
    CallLogData data;
    ASSERT_EQ(LoadCallLog(kInboundLog, inbound, data), 3u);

    // A full disk, for real: the file size limit stops the write half way.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(RewriteCallLog(kInboundLog, inbound, data) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the rewrite should have failed";
    EXPECT_EQ(readBytes(inbound), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"in.log"}) << "temporary file left behind";
}

// Runs body in a child process for which the folder takes no new files while the files in it
// stay writable, and returns its exit status. The folder's write permission is taken away; a
// root user is not held back by it, so as root the tree is handed to the unprivileged user
// "nobody" and the child becomes that user first.
template <typename Body>
int exitStatusWithoutNewFilesIn(const QString& top, const QString& folder, Body body)
{
    constexpr uid_t kNobody = 65534;
    const bool root = ::geteuid() == 0;
    if (root) {
        QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        bool given = ::chown(QFile::encodeName(top).constData(), kNobody, kNobody) == 0;
        while (it.hasNext())
            given = ::chown(QFile::encodeName(it.next()).constData(), kNobody, kNobody) == 0 && given;
        if (!given)
            return 98;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0555);
    const pid_t child = fork();
    if (child == 0) {
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The log's folder takes no temporary file but the log may be written: before, the rewrite
// failed and every change was lost. Now the log is copied to the backup folder and rewritten
// in place; without a backup folder the rewrite still fails and changes nothing.
TEST_F(CallLogTest, RewriteInPlaceAfterABackupWhenTheFolderTakesNoNewFile)
{
    const QString logs = path("logs");
    const QString backups = path("config/telyx");
    QDir().mkpath(logs);
    const QString inbound = logs + "/in.log";
    QFile::copy(fixture("mixed.log"), inbound);
    QFile(inbound).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string before = readBytes(inbound);
    CallLogData data;
    ASSERT_EQ(LoadCallLog(kInboundLog, inbound, data), 3u);
    data.records[0].fDeleted = 1;

    EXPECT_EQ(exitStatusWithoutNewFilesIn(dir.path(), logs,
                                          [&] { return RewriteCallLog(kInboundLog, inbound, data) ? 1 : 0; }),
              0)
        << "without a backup folder the rewrite cannot happen";
    EXPECT_EQ(readBytes(inbound), before);
    EXPECT_FALSE(QFile::exists(backups));

    std::vector<const CallRecord*> order;
    for (const CallRecord& record : data.records)
        order.push_back(&record);
    EXPECT_EQ(
        exitStatusWithoutNewFilesIn(
            dir.path(), logs,
            [&] { return RewriteCallLog(kInboundLog, inbound, order, data.keptLines[kInboundLog], backups) ? 0 : 1; }),
        0);
    EXPECT_EQ(readBytes(backups + "/in.log.bak"), before);
    CallLogData reread;
    EXPECT_EQ(LoadCallLog(kInboundLog, inbound, reread), 2u);
    EXPECT_EQ(reread.keptLines[kInboundLog], data.keptLines[kInboundLog]);
    EXPECT_EQ(QDir(logs).entryList(QDir::Files), QStringList{"in.log"});
}

// In place, a write that fails half way (here the file-size limit) puts the old log back.
TEST_F(CallLogTest, FailedRewriteInPlacePutsTheOldLogBack)
{
    const QString logs = path("logs");
    const QString backups = path("backups");
    QDir().mkpath(logs);
    const QString inbound = logs + "/in.log";
    QFile::copy(fixture("mixed.log"), inbound);
    QFile(inbound).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string before = readBytes(inbound);
    CallLogData data;
    ASSERT_EQ(LoadCallLog(kInboundLog, inbound, data), 3u);
    SetCallRecordTexts(data.records[1], "1", "longer", std::string(before.size(), 'n'));

    EXPECT_EQ(exitStatusWithoutNewFilesIn(
                  dir.path(), logs,
                  [&] {
                      std::signal(SIGXFSZ, SIG_IGN);
                      rlimit limit{before.size() + 10, before.size() + 10};
                      setrlimit(RLIMIT_FSIZE, &limit);
                      std::vector<const CallRecord*> order;
                      for (const CallRecord& record : data.records)
                          order.push_back(&record);
                      return RewriteCallLog(kInboundLog, inbound, order, data.keptLines[kInboundLog], backups) ? 1 : 0;
                  }),
              0)
        << "the rewrite should have failed";
    EXPECT_EQ(readBytes(inbound), before);
    EXPECT_EQ(readBytes(backups + "/in.log.bak"), before);
    EXPECT_EQ(QDir(logs).entryList(QDir::Files), QStringList{"in.log"});
}

TEST_F(CallLogTest, RewriteThroughASymbolicLinkKeepsTheLink)
{
    const QString target = path("real.log");
    const QString link = path("link.log");
    QFile::copy(fixture("old_format.log"), target);
    ASSERT_TRUE(QFile::link(target, link));
    CallLogData data;
    ASSERT_EQ(LoadCallLog(kInboundLog, link, data), 5u);
    data.records[0].fDeleted = 1;
    ASSERT_TRUE(RewriteCallLog(kInboundLog, link, data));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    CallLogData reread;
    EXPECT_EQ(LoadCallLog(kInboundLog, target, reread), 4u);
}

TEST_F(CallLogTest, LogsThatDoNotExistOrHoldOnlyEmptyLinesLoadNothing)
{
    CallLogData data;
    EXPECT_EQ(LoadCallLogs(path("a.log"), path("b.log"), data), 0u);
    writeBytes(path("empty.log"), "");
    writeBytes(path("blank.log"), "\r\n\n\r\n");
    EXPECT_EQ(LoadCallLogs(path("empty.log"), path("blank.log"), data), 0u);
    EXPECT_TRUE(data.records.empty());
    EXPECT_TRUE(data.keptLines[0].empty());
    EXPECT_TRUE(data.keptLines[1].empty());
    // Empty lines are not written back.
    ASSERT_TRUE(RewriteCallLog(kOutboundLog, path("blank.log"), data));
    EXPECT_EQ(readBytes(path("blank.log")), "");
}

TEST_F(CallLogTest, TwoProgramsAppendingAtOnceNeverMixTheirLines)
{
    const QString log = path("shared.log");
    constexpr int kLinesEach = 1500;
    const std::string note(600, 'n'); // long enough that mixed writes would show
    std::vector<pid_t> children;
    for (const char* who : {"first program", "second program"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const DATETIME now = MakeDateTime(2020, 6, 1, 12, 0, 0);
            for (int i = 0; i < kLinesEach; ++i)
                if (!AppendCallLine(log, now, now, false, QString::number(i), QString::fromLatin1(who),
                                    QString::fromStdString(note)))
                    _exit(1);
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CallLogData data;
    EXPECT_EQ(LoadCallLog(kInboundLog, log, data), 2u * kLinesEach);
    EXPECT_TRUE(data.keptLines[0].empty());
    for (const CallRecord& record : data.records)
        ASSERT_EQ(record.pszNote, note);
}

TEST(CallLineTest, ReadsOnlyLinesInTheWritersForm)
{
    const std::string S = "\x04";
    struct Case {
        std::string line;
        bool call;
    };
    const Case cases[] = {
        {"19960305" + S + "095930" + S + "100010" + S + " " + S + "1" + S + "n" + S + "note", true},
        {" 9960305" + S + "095930" + S + "100010" + S + "*" + S + S + S, true},
        {"19960305" + S + "095930" + S + "100010" + S + " " + S + "1" + S + "n", false}, // one separator short
        {"19960305" + S + "095930" + S + "100010" + S + " " + S, false},                 // no texts at all
        {"19960305" + S + "095930" + S + "100010" + S + " ", false},                     // under 25 characters
        {"1996030509593010001011111" + S + S, false},                                    // fixed separators missing
        {"199603-5" + S + "095930" + S + "100010" + S + " " + S + S + S, false},         // sign in the day
        {"19960305" + S + "0 5930" + S + "100010" + S + " " + S + S + S, false},         // blank after a digit
        {"    0305" + S + "095930" + S + "100010" + S + " " + S + S + S, false},         // no digit in the year
        {"19960305" + S + "095930" + S + "100010" + S + " " + S + "1" + S + std::string("a\0b", 3) + S, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseCallLine(c.line).has_value(), c.call);
    }
    const auto parsed = ParseCallLine(cases[0].line);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->number, "1");
    EXPECT_EQ(parsed->name, "n");
    EXPECT_EQ(parsed->escapedNote, "note");
    // A separator inside the note belongs to the note.
    const std::string longer = cases[0].line + S + "more";
    const auto withSeparator = ParseCallLine(longer);
    ASSERT_TRUE(withSeparator);
    EXPECT_EQ(withSeparator->escapedNote, "note" + S + "more");
}
