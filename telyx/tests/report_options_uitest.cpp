// The Log Report Options dialog driven offscreen: which fields take text, the typed date forms
// as they are stored, and the messages for invalid dates with "Range".
#include "report_test_support.h"

#include "ui/report_options_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace telyx;
using namespace telyx::ui;
using namespace report_test;

namespace {

class OptionsDialog : public ReportFixture {
protected:
    void click(ReportOptionsDialog& dialog, int id)
    {
        QTest::mouseClick(dialog.controlAs<QAbstractButton>(id), Qt::LeftButton);
    }
    bool dateFieldsEnabled(ReportOptionsDialog& dialog)
    {
        const bool from = dialog.control(ReportOptionsDialog::kIdFrom)->isEnabled();
        EXPECT_EQ(dialog.control(ReportOptionsDialog::kIdThru)->isEnabled(), from);
        return from;
    }
};

TEST_F(OptionsDialog, DateFieldsTakeTextOnlyWithRange)
{
    ReportOptions options;
    {
        ReportOptionsDialog dialog(options, nullptr);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Log Report Options");
        EXPECT_FALSE(dateFieldsEnabled(dialog)) << "opened with All dates";
        click(dialog, kDatesRange);
        EXPECT_TRUE(dateFieldsEnabled(dialog));
        click(dialog, kDatesAll);
        EXPECT_FALSE(dateFieldsEnabled(dialog));
        click(dialog, kDatesRange);
        click(dialog, kDatesToday);
        EXPECT_FALSE(dateFieldsEnabled(dialog));
    }
    options.idDateFilter = kDatesRange;
    options.dateFrom = CDATE{5, 1, 2024};
    ReportOptionsDialog dialog(options, nullptr);
    EXPECT_TRUE(dateFieldsEnabled(dialog)) << "opened with Range";
    EXPECT_TRUE(dialog.controlAs<QRadioButton>(kDatesRange)->isChecked());
    EXPECT_FALSE(dialog.controlText(ReportOptionsDialog::kIdFrom).isEmpty());
    EXPECT_TRUE(dialog.controlText(ReportOptionsDialog::kIdThru).isEmpty()) << "no upper bound shows empty";
}

TEST_F(OptionsDialog, TypedDatesAreStoredAsTheyRead)
{
    struct Case {
        const char* from;
        int countryOrder;
        CDATE expected;
    } cases[] = {
        {"5 jan", 0, {5, 1, 2024}},  {"jan 5", 0, {5, 1, 2024}},  {"JAN/5", 1, {5, 1, 2024}},
        {"1/2/96", 0, {2, 1, 1996}}, {"1/2/96", 1, {1, 2, 1996}}, {"96-1-2", 2, {2, 1, 1996}},
        {"29", 0, {29, 6, 2024}},    {"feb", 0, {1, 2, 2024}},    {"", 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        CountrySettings country;
        country.fsDateFmt = c.countryOrder;
        SetCountrySettings(country);
        ReportOptions options;
        options.dateFrom = CDATE{9, 9, 1999};
        ReportOptionsDialog dialog(options, nullptr);
        click(dialog, kDatesRange);
        dialog.setControlText(ReportOptionsDialog::kIdFrom, QString::fromUtf8(c.from));
        dialog.button(TemplateDialog::kIdOk)->click();
        EXPECT_EQ(dialog.result(), TemplateDialog::kAccepted);
        EXPECT_EQ(options.idDateFilter, uint32_t(kDatesRange));
        EXPECT_EQ(options.dateFrom.year, c.expected.year);
        EXPECT_EQ(options.dateFrom.month, c.expected.month);
        EXPECT_EQ(options.dateFrom.day, c.expected.day);
    }
    EXPECT_TRUE(alerts.messages.empty());
}

TEST_F(OptionsDialog, InvalidDatesWithRangeKeepTheDialogOpen)
{
    struct Case {
        const char* from;
        const char* thru;
        std::vector<std::string> texts;
        int focus;
    } cases[] = {
        {"feb 30", "mar", {"The Filter FROM date is invalid, try again."}, ReportOptionsDialog::kIdFrom},
        {"", "march", {"The Filter THRU date is invalid, try again."}, ReportOptionsDialog::kIdThru},
        {"jan feb",
         "13/45",
         {"The Filter FROM date is invalid, try again.", "The Filter THRU date is invalid, try again."},
         ReportOptionsDialog::kIdFrom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        alerts.messages.clear();
        ReportOptions options;
        options.idSort = kSortName;
        const ReportOptions before = options;
        ReportOptionsDialog dialog(options, nullptr);
        dialog.show();
        click(dialog, kDatesRange);
        click(dialog, kMergeInbound);
        dialog.setControlText(ReportOptionsDialog::kIdFrom, QString::fromUtf8(c.from));
        dialog.setControlText(ReportOptionsDialog::kIdThru, QString::fromUtf8(c.thru));
        dialog.button(TemplateDialog::kIdOk)->click();

        std::vector<std::string> texts;
        for (const RecordedMessage& m : alerts.messages) {
            texts.push_back(m.text);
            EXPECT_EQ(m.title, "Date Entry Error!");
            EXPECT_EQ(m.icon, AlertIcon::Hand);
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        EXPECT_EQ(ReportOptionsToBlock(options), ReportOptionsToBlock(before)) << "the options are not changed";
        if (c.texts.size() == 1) {
            EXPECT_EQ(dialog.focusWidget(), dialog.control(c.focus));
        }
        dialog.close();
    }
}

TEST_F(OptionsDialog, InvalidDatesWithoutRangeAreIgnoredSilently)
{
    ReportOptions options;
    options.dateFrom = CDATE{1, 3, 2024};
    options.idDateFilter = kDatesRange;
    ReportOptionsDialog dialog(options, nullptr);
    dialog.setControlText(ReportOptionsDialog::kIdFrom, QStringLiteral("not a date"));
    dialog.setControlText(ReportOptionsDialog::kIdThru, QStringLiteral("jun"));
    click(dialog, kDatesToday);
    click(dialog, kCallsCompleted);
    dialog.setControlText(ReportOptionsDialog::kIdSearchName, QStringLiteral("Ana"));
    dialog.button(TemplateDialog::kIdOk)->click();
    EXPECT_EQ(dialog.result(), TemplateDialog::kAccepted);
    EXPECT_TRUE(alerts.messages.empty());
    EXPECT_EQ(options.idDateFilter, uint32_t(kDatesToday));
    EXPECT_EQ(options.idCallFilter, uint32_t(kCallsCompleted));
    EXPECT_EQ(options.dateFrom.month, 3) << "the unreadable date stays as it was";
    EXPECT_EQ(options.dateThru.month, 6);
    EXPECT_EQ(options.dateThru.day, 30);
    EXPECT_STREQ(options.szSearchName, "Ana");
}

TEST_F(OptionsDialog, SearchFieldsTakeAtMost31Characters)
{
    ReportOptions options;
    ReportOptionsDialog dialog(options, nullptr);
    auto* name = dialog.controlAs<QLineEdit>(ReportOptionsDialog::kIdSearchName);
    QTest::keyClicks(name, QString(40, QLatin1Char('x')));
    EXPECT_EQ(name->text().size(), 31);
    dialog.setControlText(ReportOptionsDialog::kIdSearchNote, QString(31, QChar(0x00E9)));
    dialog.button(TemplateDialog::kIdOk)->click();
    EXPECT_EQ(std::string(options.szSearchName), std::string(31, 'x'));
    EXPECT_LT(std::strlen(options.szSearchNote), size_t(kSearchTextBytes)) << "fits with its zero byte";
    EXPECT_EQ(QString::fromUtf8(options.szSearchNote), QString(16, QChar(0x00E9))) << "no character cut in half";
}

TEST_F(OptionsDialog, CancelChangesNothing)
{
    const ReportOptions before = CurrentReportOptions();
    whenModalOpens<ReportOptionsDialog>([this](ReportOptionsDialog* dialog) {
        click(*dialog, kMergeOutbound);
        click(*dialog, kSortNumber);
        dialog->button(TemplateDialog::kIdCancel)->click();
    });
    EXPECT_EQ(RunReportOptions(nullptr), 0);
    EXPECT_EQ(ReportOptionsToBlock(CurrentReportOptions()), ReportOptionsToBlock(before));
}

} // namespace
