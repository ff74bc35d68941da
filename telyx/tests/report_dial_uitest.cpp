// Dial and Callback from the report: the number is dialled on the modem simulator (there is
// no real modem here), the call entry window opens for the call, and the report ends with OK.
#include "dialer_test_support.h"
#include "report_test_support.h"

#include "ui/callentry_dialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

using namespace telyx;
using namespace telyx::ui;

namespace {

class ReportDial : public dialer_test::ModemFixture {
protected:
    void SetUp() override
    {
        ModemFixture::SetUp();
        logs = std::make_unique<report_test::LogFolder>();
    }

    // Runs the command on the named call; the call entry window is ended with Done, the
    // "Complete orig. call" box checked as asked. Returns what the window was given.
    struct Seen {
        std::string name, number;
        bool completeShown = false;
    };
    Seen runOn(const char* name, int command, bool complete)
    {
        Seen seen;
        report_test::whenModalOpens<CallEntryDialog>([&seen, complete](CallEntryDialog* entry) {
            seen.name = entry->controlText(CallEntryDialog::kIdName).toStdString();
            seen.number = entry->controlText(CallEntryDialog::kIdNumber).toStdString();
            auto* box = entry->controlAs<QCheckBox>(CallEntryDialog::kIdCompleteOriginal);
            seen.completeShown = box->isVisible();
            box->setChecked(complete);
            entry->button(TemplateDialog::kIdOk)->click();
        });
        report = std::make_unique<ReportDialog>(nullptr);
        report->show();
        report_test::select(*report, name);
        report->issueCommand(command);
        return seen;
    }

    std::unique_ptr<report_test::LogFolder> logs;
    std::unique_ptr<ReportDialog> report;
};

TEST_F(ReportDial, CallbackWithCompleteClearsTheMarkAndLogsANewOutboundCall)
{
    const Seen seen = runOn("Maaab", ReportDialog::kIdCallback, true);
    EXPECT_EQ(seen.name, "Maaab");
    EXPECT_EQ(seen.number, "555-0004");
    EXPECT_TRUE(seen.completeShown);
    EXPECT_EQ(report->result(), TemplateDialog::kAccepted) << "the report ends through OK";
    EXPECT_NE(receivedThrough("ATH0\r").find("ATDT555-0004\r"), std::string::npos);

    const auto in = report_test::linesOf(logs->inLog);
    ASSERT_EQ(in.size(), 5u);
    EXPECT_EQ(in[3].substr(0, 24),
              "20240331\x04"
              "120000\x04"
              "120100\x04 ")
        << "the mark is cleared";
    const auto out = report_test::linesOf(logs->outLog);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NE(out[3].find("\x04"
                          "555-0004\x04"
                          "Maaab\x04"),
              std::string::npos)
        << out[3];
}

TEST_F(ReportDial, CallbackWithoutCompleteKeepsTheMark)
{
    const QByteArray before = report_test::readAll(logs->inLog);
    runOn("Maaab", ReportDialog::kIdCallback, false);
    EXPECT_EQ(report_test::readAll(logs->inLog), before);
    EXPECT_EQ(report_test::linesOf(logs->outLog).size(), 4u);
}

TEST_F(ReportDial, DialOffersNoCompletionAndSavesEarlierEdits)
{
    report_test::whenModalOpens<CallEntryDialog>([](CallEntryDialog* entry) {
        EXPECT_FALSE(entry->control(CallEntryDialog::kIdCompleteOriginal)->isVisible());
        entry->button(TemplateDialog::kIdOk)->click();
    });
    report = std::make_unique<ReportDialog>(nullptr);
    report->show();
    report_test::select(*report, "Anna");
    report->issueCommand(ReportDialog::kIdDeleteThis);
    report_test::select(*report, "Otto");
    report->issueCommand(ReportDialog::kIdDial);
    EXPECT_EQ(report->result(), TemplateDialog::kAccepted);
    EXPECT_EQ(report_test::linesOf(logs->inLog).size(), 4u) << "the deletion made before dialling is saved";
    const auto out = report_test::linesOf(logs->outLog);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NE(out[3].find("\x04"
                          "555-1002\x04"
                          "Otto\x04"),
              std::string::npos)
        << out[3];
}

TEST_F(ReportDial, AFailedDialStillOpensTheCallEntryWindow)
{
    settings().Device = logs->path("no-such-device");
    const Seen seen = runOn("Otto", ReportDialog::kIdDial, false);
    EXPECT_EQ(seen.number, "555-1002");
    EXPECT_FALSE(alerts.messages.empty()) << "the dial failure was reported";
    EXPECT_EQ(report->result(), TemplateDialog::kAccepted);
}

} // namespace
