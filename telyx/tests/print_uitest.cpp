#include "core/clock.h"
#include "ui/print_report_dialog.h"
#include "ui/report_printer.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace telyx;
using namespace telyx::ui;

namespace {

struct Calls {
    std::vector<std::unique_ptr<CallRecord>> owned;
    std::vector<const CallRecord*> order;
    ~Calls()
    {
        for (auto& r : owned)
            ReleaseCallRecordTexts(*r);
    }
    void add(const QString& name, const char* note = "")
    {
        auto r = std::make_unique<CallRecord>();
        r->date = CDATE{2, 1, 1997};
        r->timeStart = CTIME{8, 0, 5, 0};
        r->timeEnd = CTIME{8, 10, 0, 0};
        SetCallRecordTexts(*r, "555-1234", name.toStdString(), note);
        SetCallRecordCallback(*r, false);
        order.push_back(r.get());
        owned.push_back(std::move(r));
    }
};

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Answers the Print Report dialog when it opens: selects the row whose text is `queue`, then
// presses Print or Cancel.
void answerPrintDialog(const QString& queue, int command, QStringList* listed = nullptr)
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<PrintReportDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QListWidget* list = dialog->queueList();
        for (int i = 0; i < list->count(); ++i) {
            if (listed)
                *listed << list->item(i)->text();
            if (list->item(i)->text() == queue)
                list->setCurrentRow(i);
        }
        dialog->issueCommand(command);
    });
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        printSettings() = PrintSettings{};
        printSettings().pdfPath = dir.filePath("report.pdf");
        // The PDF file's name: the test's answer, or the name offered.
        SetPdfFileChooser([this](QWidget*, const QString& suggested) {
            offered << suggested;
            if (answers.isEmpty())
                return suggested;
            return answers.takeFirst();
        });
    }
    void TearDown() override { SetPdfFileChooser(nullptr); }
    QStringList offered;
    QStringList answers;
    QTemporaryDir dir;
    ManualClock clock{MakeDateTime(1997, 1, 5, 14, 7, 0)};
    ScopedClock useClock{clock};
};

TEST_F(PrintTest, PdfShowsHeaderPageNumbersAndBreaksBeforeACallThatWouldNotFit)
{
    // Fill the first page so that exactly five lines remain, then a call needing six.
    QPrinter probe(QPrinter::HighResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    const int linesPerPage = LinesPerPageFor(probe, 10);
    ASSERT_GT(linesPerPage, 10);
    Calls calls;
    const int shortCalls = (linesPerPage - 5 - 2) / 3; // header 2 lines, 3 lines per call
    for (int i = 0; i < shortCalls; ++i)
        calls.add(QStringLiteral("Caller%1").arg(i));
    const int remaining = linesPerPage - 2 - 3 * shortCalls;
    calls.add(QStringLiteral("Talker"), "one\r\ntwo\r\nthree");

    answerPrintDialog(QStringLiteral("PDF file"), TemplateDialog::kIdOk);
    const int pages = RunPrintReport(nullptr, calls.order);
    EXPECT_EQ(pages, remaining <= 5 ? 2 : 1);

    const QString text = pdfText(printSettings().pdfPath);
    const QStringList pageTexts = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pageTexts.size(), 2);
    EXPECT_TRUE(pageTexts[0].trimmed().startsWith("KRDX Report - 1-5-1997 14:07")) << pageTexts[0].toStdString();
    EXPECT_TRUE(pageTexts[0].contains(QRegularExpression("KRDX Report - 1-5-1997 14:07 +Page 1")));
    EXPECT_TRUE(pageTexts[0].contains("- Inbound: Caller0 555-1234"));
    EXPECT_TRUE(pageTexts[0].contains(QRegularExpression("1-02-1997 Start: 08:00:05 +End: 08:10:00")));
    EXPECT_FALSE(pageTexts[0].contains("Talker"));
    EXPECT_TRUE(pageTexts[1].contains(QRegularExpression("KRDX Report - 1-5-1997 14:07 +Page 2")));
    EXPECT_TRUE(pageTexts[1].contains("- Inbound: Talker 555-1234"));
    EXPECT_TRUE(pageTexts[1].contains("three"));
}

TEST_F(PrintTest, EachPdfPrintAsksForItsFileOfferingTheLastOne)
{
    printSettings().pdfPath.clear();
    Calls calls;
    calls.add(QStringLiteral("Anna"));
    answers = QStringList{dir.filePath("first.pdf"), dir.filePath("second.pdf"), QString()};
    for (int i = 0; i < 3; ++i) {
        answerPrintDialog(QStringLiteral("PDF file"), TemplateDialog::kIdOk);
        EXPECT_EQ(RunPrintReport(nullptr, calls.order), i < 2 ? 1 : 0) << "print " << i;
    }
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("report.pdf"), dir.filePath("first.pdf"), dir.filePath("second.pdf")}));
    EXPECT_TRUE(pdfText(dir.filePath("first.pdf")).contains("Anna"));
    EXPECT_TRUE(pdfText(dir.filePath("second.pdf")).contains("Anna")) << "the second print has a file of its own";
    EXPECT_EQ(printSettings().pdfPath.toStdString(), dir.filePath("second.pdf").toStdString()) << "Cancel keeps it";
}

TEST_F(PrintTest, CancelPrintsNothingAndNoCallsPrintNothing)
{
    Calls calls;
    calls.add(QStringLiteral("Anna"));
    answerPrintDialog(QStringLiteral("PDF file"), TemplateDialog::kIdCancel);
    EXPECT_EQ(RunPrintReport(nullptr, calls.order), 0);
    EXPECT_EQ(printSettings().chosenQueue, -1);
    EXPECT_FALSE(QFile::exists(printSettings().pdfPath));

    answerPrintDialog(QStringLiteral("PDF file"), TemplateDialog::kIdOk);
    EXPECT_EQ(RunPrintReport(nullptr, {}), 0);
    EXPECT_FALSE(QFile::exists(printSettings().pdfPath));
}

TEST_F(PrintTest, FontChoiceAndDefaultsAreKeptForTheRun)
{
    PrintReportDialog::setFontChooser([](QWidget*, const QFont& current) -> std::optional<QFont> {
        EXPECT_EQ(current.family().toStdString(), "Courier");
        EXPECT_EQ(current.pointSize(), 10);
        QFont f(QStringLiteral("DejaVu Sans Mono"));
        f.setPointSize(14);
        return f;
    });
    {
        PrintReportDialog dialog(nullptr);
        dialog.issueCommand(PrintReportDialog::kIdFont);
    }
    PrintReportDialog::setFontChooser({});
    EXPECT_EQ(printSettings().fontFace.toStdString(), "DejaVu Sans Mono");
    EXPECT_EQ(printSettings().fontPoints, 14);
    PrintReportDialog again(nullptr);
    EXPECT_EQ(printSettings().fontPoints, 14) << "a second opening keeps the chosen font";
    EXPECT_EQ(again.queueList()->item(again.queueList()->count() - 1)->text().toStdString(), "PDF file");
}

// Prints through the system's print scheduler to the test queue, whose device is a PDF file.
TEST_F(PrintTest, RealQueueListsItsDescriptionAndPrints)
{
    const QString out = QStringLiteral("/tmp/print-out/job.pdf");
    bool queueExists = false;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        queueExists |= info.printerName() == QStringLiteral("FilePDF");
    if (!queueExists)
        GTEST_SKIP() << "no FilePDF queue: cupsd is not running here (scripts/start-cups.sh starts it)";
    QFile::remove(out);
    Calls calls;
    calls.add(QStringLiteral("Queued Caller"));
    QStringList listed;
    answerPrintDialog(QStringLiteral("PDF file queue for tests"), TemplateDialog::kIdOk, &listed);
    EXPECT_EQ(RunPrintReport(nullptr, calls.order), 1);
    EXPECT_TRUE(listed.contains(QStringLiteral("PDF file queue for tests")));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    QString text;
    while (std::chrono::steady_clock::now() < deadline) {
        if (QFile(out).size() > 0 && (text = pdfText(out)).contains("Queued Caller"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(text.contains("KRDX Report - 1-5-1997 14:07")) << text.toStdString();
    EXPECT_TRUE(text.contains("- Inbound: Queued Caller 555-1234"));
}

} // namespace
