// Large logs: lines that straddle the reader's pieces, a line far longer than a piece, tens of
// thousands of calls whose texts share chunks and are released one at a time in any order, and
// an inbound log whose other lines must leave no gap before the outbound calls.
#include "core/calllog.h"
#include "core/calllog_line.h"
#include "core/note_escape.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "file_bytes.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace telyx;

namespace {

struct Call {
    CDATE date;
    CTIME start;
    CTIME end;
    bool callback;
    std::string number;
    std::string name;
    std::string note;
};

// Calls of every length from a few bytes to some hundreds, notes with line breaks and
// backslashes, years written with blanks before them; one note of three megabytes.
std::vector<Call> makeCalls(size_t count)
{
    std::mt19937 random(42);
    std::vector<Call> calls;
    for (size_t i = 0; i < count; ++i) {
        Call c;
        c.date = CDATE{uint8_t(1 + random() % 28), uint8_t(1 + random() % 12),
                       uint16_t(random() % 8 ? 1990 + random() % 40 : 996)};
        c.start = CTIME{uint8_t(random() % 24), uint8_t(random() % 60), uint8_t(random() % 60), 0};
        c.end = CTIME{uint8_t(random() % 24), uint8_t(random() % 60), uint8_t(random() % 60), 0};
        c.callback = random() % 5 == 0;
        c.number = std::to_string(random() % 1000000);
        c.name = std::string(random() % 40, char('a' + random() % 26));
        c.note = std::string(random() % 300, 'x');
        for (size_t k = 0; k < c.note.size(); k += 1 + random() % 50)
            c.note[k] = "\r\n\\\"\x04"[random() % 5];
        if (!c.note.empty())
            c.note.back() = '.'; // a note's own line ends at its end are not kept
        // A line feed alone is written as CR LF: the notes hold line feeds only after a CR.
        for (size_t k = 0; k < c.note.size(); ++k)
            if (c.note[k] == '\n' && (k == 0 || c.note[k - 1] != '\r'))
                c.note.insert(k++, 1, '\r');
        calls.push_back(std::move(c));
    }
    calls[count / 2].note = std::string(3 << 20, 'n') + "\r\nend";
    return calls;
}

std::string logOf(const std::vector<Call>& calls)
{
    std::string log;
    for (const Call& c : calls)
        AppendCallLineText(log, c.date, c.start, c.end, c.callback, c.number, c.name, c.note);
    return log;
}

void expectRecordHolds(const CallRecord& r, const Call& c)
{
    EXPECT_EQ(r.date.year, c.date.year);
    EXPECT_EQ(r.date.month, c.date.month);
    EXPECT_EQ(r.date.day, c.date.day);
    EXPECT_EQ(r.timeStart.hours, c.start.hours);
    EXPECT_EQ(r.timeEnd.seconds, c.end.seconds);
    EXPECT_EQ(r.fNoCallback, c.callback ? 0u : 1u);
    EXPECT_EQ(r.pszNumber, c.number);
    EXPECT_EQ(r.pszName, c.name);
    EXPECT_EQ(r.pszNote, c.note);
}

class LargeLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        calls = makeCalls(40000);
        bytes = logOf(calls);
        writeBytes(path, bytes);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("in.log");
    std::vector<Call> calls;
    std::string bytes;
};

} // namespace

TEST_F(LargeLog, LoadsEveryCallWholeAndRewritesByteForByte)
{
    ASSERT_GT(bytes.size(), size_t(8) << 20) << "the log should span several read pieces";
    CallLogData data;
    ASSERT_EQ(LoadCallLog(kInboundLog, path, data), calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(data.records[i].iLine, i);
        expectRecordHolds(data.records[i], calls[i]);
        if (HasFailure())
            return;
    }
    ASSERT_TRUE(RewriteCallLog(kInboundLog, path, data));
    EXPECT_TRUE(readBytes(path) == bytes) << "the rewritten log differs";
}

TEST_F(LargeLog, RecordsReleasedOneByOneInAnyOrderLeaveTheOthersWhole)
{
    CallLogData data;
    ASSERT_EQ(LoadCallLog(kInboundLog, path, data), calls.size());
    std::vector<CallRecord> records = data.takeRecords();
    std::mt19937 random(7);
    std::shuffle(records.begin(), records.end(), random);
    // Some calls are edited (their texts leave the shared chunks), half are released.
    for (size_t i = 0; i < records.size(); i += 97)
        SetCallRecordTexts(records[i], "edited", calls[records[i].iLine].name, "new note");
    for (size_t i = 0; i < records.size() / 2; ++i)
        ReleaseCallRecordTexts(records[i]);
    for (size_t i = records.size() / 2; i < records.size(); ++i) {
        const Call& c = calls[records[i].iLine];
        const bool edited = i % 97 == 0;
        ASSERT_EQ(records[i].pszNumber, edited ? "edited" : c.number);
        ASSERT_EQ(records[i].pszName, c.name);
        ASSERT_EQ(records[i].pszNote, edited ? "new note" : c.note);
    }
    for (size_t i = records.size() / 2; i < records.size(); ++i)
        ReleaseCallRecordTexts(records[i]);
}

TEST(CallLogGap, OtherLinesOfTheInboundLogLeaveNoGapBeforeTheOutboundCalls)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string S = "\x04";
    writeBytes(dir.filePath("in.log"),
               "\r\nnot a call\r\n19990101" + S + "100000" + S + "100100" + S + " " + S + "111" + S + "In" + S +
                   "\r\nshort\r\n");
    const std::vector<Call> outbound = {
        {CDATE{2, 1, 1999}, CTIME{11, 0, 0, 0}, CTIME{11, 1, 0, 0}, true, "222", "Out one", "a\r\nb"},
        {CDATE{3, 1, 1999}, CTIME{12, 0, 0, 0}, CTIME{12, 1, 0, 0}, false, "333", "Out two", ""},
    };
    writeBytes(dir.filePath("out.log"), logOf(outbound) + "kept\r\n");
    CallLogData data;
    ASSERT_EQ(LoadCallLogs(dir.filePath("in.log"), dir.filePath("out.log"), data), 3u);
    ASSERT_EQ(data.records.size(), 3u);
    EXPECT_STREQ(data.records[0].pszName, "In");
    EXPECT_EQ(data.records[0].iLine, 2u);
    for (size_t i = 0; i < outbound.size(); ++i) {
        SCOPED_TRACE(i);
        const CallRecord& r = data.records[1 + i];
        EXPECT_EQ(r.iLog, kOutboundLog);
        EXPECT_STREQ(r.pszDirection, "o");
        EXPECT_EQ(r.iLine, i);
        expectRecordHolds(r, outbound[i]);
    }
    EXPECT_EQ(data.keptLines[kInboundLog], (std::vector<std::string>{"not a call", "short"}));
    EXPECT_EQ(data.keptLines[kOutboundLog], (std::vector<std::string>{"kept"}));
}

TEST(CallLineWriter, BreakingCharactersAnywhereInTheTextsAreHandled)
{
    // The writer copies plain texts eight bytes at a time: put each character it must change
    // at every place around those eight-byte steps.
    const std::string S = "\x04";
    for (const char special : {'\x04', '\r', '\n', '\\'}) {
        for (size_t at = 0; at < 21; ++at) {
            SCOPED_TRACE(testing::Message() << "character " << int(special) << " at " << at);
            std::string text = "abcdefghijklmnopqrstu";
            text[at] = special;
            std::string asField = text;
            if (special != '\\')
                asField[at] = ' ';
            const std::string note = text + "xyz";
            const std::string line =
                FormatCallLine(CDATE{5, 3, 1996}, CTIME{9, 59, 30, 0}, CTIME{10, 0, 10, 0}, false, text, text, note);
            EXPECT_EQ(line,
                      "19960305" + S + "095930" + S + "100010" + S + " " + S + asField + S + asField + S +
                          EscapeNote(note) + "\r\n");
        }
    }
}
