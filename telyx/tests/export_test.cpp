#include "core/calllog.h"
#include "core/clock.h"
#include "core/export.h"
#include "core/file_size_signal.h"
#include "core/report_calls.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace telyx;

namespace {

std::string readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

void writeAll(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}

// Two inbound calls as the log holds them: a marked call whose note has two lines and a
// backslash, and a call whose name and note hold double quotes.
const std::string kInboundLog = "19961231\x04"
                                "235950\x04"
                                "000020\x04"
                                "*\x04"
                                "555-1234\x04"
                                "Anna\x04"
                                "first\\r\\nsecond \\\\n\r\n"
                                "19970102\x04"
                                "080000\x04"
                                "080500\x04"
                                " \x04"
                                "777\x04"
                                "Bob \"the builder\"\x04"
                                "say \"hi\"\r\n";
const std::string kOutboundLog = "19970101\x04"
                                 "120000\x04"
                                 "120130\x04"
                                 " \x04"
                                 "1-800-3569377\x04"
                                 "Flowers\x04"
                                 "\r\n";

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeAll(dir.filePath("in.log"), kInboundLog);
        writeAll(dir.filePath("out.log"), kOutboundLog);
        LoadCallLogs(dir.filePath("in.log"), dir.filePath("out.log"), data);
        for (const CallRecord& r : data.records)
            order.push_back(&r);
    }

    QTemporaryDir dir;
    CallLogData data;
    std::vector<const CallRecord*> order;
    const DATETIME today = MakeDateTime(1997, 1, 5, 12, 0, 0);
};

TEST_F(ExportTest, LinesAreByteExactSortedLikeTheReport)
{
    const QString path = dir.filePath("calls.csv");
    const auto calls = CallsInView(order, ReportOptions{}, today);
    ASSERT_EQ(WriteExportFile(path, calls), ExportResult::Written);
    EXPECT_EQ(readAll(path),
              "19961231,235950,000020,*,i,\"555-1234\",\"Anna\",\"first\\r\\nsecond \\\\n\"\r\n"
              "19970101,120000,120130,-,o,\"1-800-3569377\",\"Flowers\",\"\"\r\n"
              "19970102,080000,080500,-,i,\"777\",\"Bob \"\"the builder\"\"\",\"say \"\"hi\"\"\"\r\n");
}

TEST_F(ExportTest, NoCallsInViewTouchesNoFileAndAnExistingFileIsReplaced)
{
    const QString path = dir.filePath("calls.csv");
    ReportOptions onlyCallbacks;
    onlyCallbacks.idCallFilter = kCallsCallback;
    onlyCallbacks.idMerge = kMergeOutbound;
    EXPECT_EQ(WriteExportFile(path, CallsInView(order, onlyCallbacks, today)), ExportResult::NoRecords);
    EXPECT_FALSE(QFile::exists(path));

    writeAll(path, std::string(5000, 'x'));
    ReportOptions outbound;
    outbound.idMerge = kMergeOutbound;
    ASSERT_EQ(WriteExportFile(path, CallsInView(order, outbound, today)), ExportResult::Written);
    EXPECT_EQ(readAll(path), "19970101,120000,120130,-,o,\"1-800-3569377\",\"Flowers\",\"\"\r\n");
}

TEST_F(ExportTest, UnwritableFolderIsReportedAndEqualCallsKeepContainerOrder)
{
    EXPECT_EQ(WriteExportFile(dir.filePath("no/such/folder/calls.csv"), order), ExportResult::CannotOpen);

    ReportOptions byNumber;
    byNumber.idSort = kSortNumber;
    SetCallRecordTexts(data.records[0], "777", "Bob \"the builder\"", "");
    data.records[0].date = data.records[1].date;
    data.records[0].timeStart = data.records[1].timeStart;
    const auto calls = CallsInView(order, byNumber, today);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], order[0]);
    EXPECT_EQ(calls[2], order[1]);
}

// A file-size limit smaller than the export, as the program runs (the file-size signal
// ignored at start): the write fails and is told apart from a failed open, the old file stays
// and no temporary file is left. Run in a child process, which the signal would end.
TEST_F(ExportTest, WriteFailureUnderAFileSizeLimitIsReportedAndLeavesNoTemporaryFile)
{
    const QString path = dir.filePath("calls.csv");
    writeAll(path, "old export\r\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        IgnoreFileSizeSignal();
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(static_cast<int>(WriteExportFile(path, order)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the export ended the process (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ExportResult::CannotWrite));
    EXPECT_EQ(readAll(path), "old export\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList({"calls.csv*"}, QDir::Files), QStringList{"calls.csv"});
}

TEST(ExportLine, NotesInTheLogsEscapedFormWithQuotesDoubled)
{
    struct Case {
        const char* note;
        const char* field;
    };
    const Case cases[] = {
        {"two\nlines", "\"two\\r\\nlines\""},
        {"\"quoted\"\r\n\"", "\"\"\"quoted\"\"\\r\\n\"\"\""},
        {"say \"hi\"\nbye \\ \"", "\"say \"\"hi\"\"\\r\\nbye \\\\ \"\"\""},
        {"\"\"\"\"\"\"\"\"\"\"", "\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\""},
        {"\n\n\n\n\n\n\n\n", "\"\""},
        {"\n\n\n\n\n\n\n\n.", "\"\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n\\r\\n.\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        CallRecord call{};
        call.date = CDATE{2, 1, 1997};
        SetCallRecordCallback(call, false);
        SetCallRecordTexts(call, "1", "n", c.note);
        EXPECT_EQ(ExportLine(call), std::string("19970102,000000,000000,-,i,\"1\",\"n\",") + c.field + "\r\n");
        ReleaseCallRecordTexts(call);
    }
}

} // namespace

TEST(ExportLarge, ManyCallsAndAHugeNoteComeOutAsTheirLinesInOrder)
{
    // More than the megabyte the export writes at a time, and one line larger than that.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<CallRecord> calls(30000);
    std::string expected;
    for (size_t i = 0; i < calls.size(); ++i) {
        CallRecord& c = calls[i];
        c.date = CDATE{uint8_t(1 + i % 28), uint8_t(1 + i % 12), uint16_t(i % 7 ? 2000 + i % 30 : 999)};
        c.timeStart = CTIME{uint8_t(i % 24), uint8_t(i % 60), uint8_t(i % 59), 0};
        c.timeEnd = CTIME{uint8_t(i % 23), uint8_t(i % 57), uint8_t(i % 60), 0};
        c.iLog = i % 3 ? telyx::kInboundLog : telyx::kOutboundLog;
        SetCallRecordCallback(c, i % 4 == 0);
        const std::string note =
            i == 12345 ? std::string(3 << 20, '"') + "\r\nend" : "say \"hi\"\\\r\n" + std::to_string(i);
        SetCallRecordTexts(c, std::to_string(i * 7919), "Name \"" + std::to_string(i) + "\"", note);
        expected += ExportLine(c);
    }
    std::vector<const CallRecord*> order;
    for (const CallRecord& c : calls)
        order.push_back(&c);
    const QString path = dir.filePath("calls.csv");
    ASSERT_EQ(WriteExportFile(path, order), ExportResult::Written);
    EXPECT_TRUE(readAll(path) == expected) << "the export file differs from its lines";
    EXPECT_EQ(ExportLine(calls[1]),
              "20010202,010101,010101,-,i,\"7919\",\"Name \"\"1\"\"\",\"say \"\"hi\"\"\\\\\\r\\n1\"\r\n");
    for (CallRecord& c : calls)
        ReleaseCallRecordTexts(c);
}
