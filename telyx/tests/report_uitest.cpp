// The Log File Report window driven offscreen on two small logs: filters and sorts, deletions,
// in-place edits, call-back marks and the popup menu, what OK and closing write, the window's
// remembered place, and the export flow.
#include "report_test_support.h"

#include "ui/report_options_dialog.h"

#include <kxwinutl/qt/window_id.h>

#include <QDeadlineTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include "core/file_size_signal.h"

#include <sys/resource.h>

using namespace telyx;
using namespace telyx::ui;
using namespace report_test;

namespace {

using Names = std::vector<std::string>;

class ReportWindow : public ReportFixture { };

TEST_F(ReportWindow, OpensWithBothLogsSortedByDateAndTime)
{
    ReportDialog report(nullptr);
    EXPECT_EQ(report.windowTitle().toStdString(), "Log File Report");
    EXPECT_EQ(namesInView(report), (Names{"Olaf", "Anna", "Banana Co", "Joanna", "Otto", "Maaab", "Oskar", "Dana"}));
    EXPECT_EQ(report.modifiedMask(), 0u);
}

TEST_F(ReportWindow, FiltersShowWhatTheOptionsAccept)
{
    struct Case {
        const char* what;
        std::function<void(ReportOptions&)> options;
        Names shown;
    } cases[] = {
        {"incoming only",
         [](ReportOptions& o) { o.idMerge = kMergeInbound; },
         {"Anna", "Banana Co", "Joanna", "Maaab", "Dana"}},
        {"outbound only", [](ReportOptions& o) { o.idMerge = kMergeOutbound; }, {"Olaf", "Otto", "Oskar"}},
        {"completed only: exactly the calls without the mark",
         [](ReportOptions& o) { o.idCallFilter = kCallsCompleted; },
         {"Olaf", "Anna", "Joanna", "Otto", "Dana"}},
        {"callback only", [](ReportOptions& o) { o.idCallFilter = kCallsCallback; }, {"Banana Co", "Maaab", "Oskar"}},
        {"today", [](ReportOptions& o) { o.idDateFilter = kDatesToday; }, {"Dana"}},
        {"name search is a substring, any case",
         [](ReportOptions& o) { SetSearchText(o.szSearchName, "ana"); },
         {"Banana Co", "Dana"}},
        {"ANNA finds Anna and Joanna",
         [](ReportOptions& o) { SetSearchText(o.szSearchName, "ANNA"); },
         {"Anna", "Joanna"}},
        {"aab finds Maaab", [](ReportOptions& o) { SetSearchText(o.szSearchName, "aab"); }, {"Maaab"}},
        {"number search", [](ReportOptions& o) { SetSearchText(o.szSearchNumber, "-100"); }, {"Olaf", "Otto", "Oskar"}},
        {"note search across the note's lines",
         [](ReportOptions& o) { SetSearchText(o.szSearchNote, "INVOICE"); },
         {"Maaab"}},
        {"searches together",
         [](ReportOptions& o) {
             SetSearchText(o.szSearchName, "o");
             SetSearchText(o.szSearchNumber, "1002");
         },
         {"Otto"}},
        {"a search longer than every field",
         [](ReportOptions& o) { SetSearchText(o.szSearchName, "Banana Company Ltd"); },
         {}},
        {"sort by name",
         [](ReportOptions& o) { o.idSort = kSortName; },
         {"Anna", "Banana Co", "Dana", "Joanna", "Maaab", "Olaf", "Oskar", "Otto"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCurrentReportOptions(ReportOptions{});
        setOptions(c.options);
        ReportDialog report(nullptr);
        EXPECT_EQ(namesInView(report), c.shown);
    }
}

// Sets a date range in the options dialog, as a user would, and presses Ok.
void chooseRange(ReportDialog& report, const char* from, const char* thru)
{
    whenModalOpens<ReportOptionsDialog>([from, thru](ReportOptionsDialog* dialog) {
        QTest::mouseClick(dialog->controlAs<QRadioButton>(kDatesRange), Qt::LeftButton);
        dialog->setControlText(ReportOptionsDialog::kIdFrom, QString::fromUtf8(from));
        dialog->setControlText(ReportOptionsDialog::kIdThru, QString::fromUtf8(thru));
        dialog->button(TemplateDialog::kIdOk)->click();
    });
    report.issueCommand(ReportDialog::kIdOptions);
}

TEST_F(ReportWindow, MonthRangesThroughTheOptionsDialog)
{
    ReportDialog report(nullptr);
    chooseRange(report, "mar", "mar");
    EXPECT_EQ(namesInView(report), (Names{"Joanna", "Otto", "Maaab"})) << "all of March, both ends";
    chooseRange(report, "feb", "FEB");
    EXPECT_EQ(namesInView(report), (Names{"Banana Co"})) << "February ends on the 29th in 2024";
    EXPECT_EQ(CurrentReportOptions().dateThru.day, 29);
    chooseRange(report, "5 jan", "jan 15");
    EXPECT_EQ(namesInView(report), (Names{"Anna"}));
    chooseRange(report, "", "1/2");
    EXPECT_EQ(namesInView(report), (Names{"Olaf"})) << "no lower bound";

    manualClock.set(MakeDateTime(2025, 3, 1, 9, 0, 0));
    chooseRange(report, "feb", "feb");
    EXPECT_EQ(CurrentReportOptions().dateThru.day, 28) << "February ends on the 28th in 2025";
    EXPECT_TRUE(namesInView(report).empty());
    EXPECT_TRUE(alerts.messages.empty());
}

TEST_F(ReportWindow, SortChangeInTheOptionsDialogReordersWithoutRefiltering)
{
    setOptions([](ReportOptions& o) { o.idMerge = kMergeOutbound; });
    ReportDialog report(nullptr);
    whenModalOpens<ReportOptionsDialog>([](ReportOptionsDialog* dialog) {
        QTest::mouseClick(dialog->controlAs<QRadioButton>(kSortNumber), Qt::LeftButton);
        dialog->button(TemplateDialog::kIdOk)->click();
    });
    report.issueCommand(ReportDialog::kIdOptions);
    EXPECT_EQ(CurrentReportOptions().idSort, uint32_t(kSortNumber));
    EXPECT_EQ(namesInView(report), (Names{"Olaf", "Otto", "Oskar"}));

    whenModalOpens<ReportOptionsDialog>([](ReportOptionsDialog* dialog) {
        QTest::mouseClick(dialog->controlAs<QRadioButton>(kSortName), Qt::LeftButton);
        QTest::mouseClick(dialog->controlAs<QRadioButton>(kMergeBoth), Qt::LeftButton);
        dialog->button(TemplateDialog::kIdCancel)->click();
    });
    report.issueCommand(ReportDialog::kIdOptions);
    EXPECT_EQ(namesInView(report), (Names{"Olaf", "Otto", "Oskar"})) << "Cancel changes nothing";
}

TEST_F(ReportWindow, DeletionsHitOnlyCallsInView)
{
    struct Case {
        int command;
        const char* selected;
        Names left; // of the incoming calls in view
        uint32_t mask;
    } cases[] = {
        {ReportDialog::kIdDeleteThis, "Joanna", {"Anna", "Banana Co", "Maaab", "Dana"}, 1},
        {ReportDialog::kIdDeleteViewed, "Joanna", {}, 1},
        {ReportDialog::kIdDeleteUp, "Joanna", {"Maaab", "Dana"}, 1},
        {ReportDialog::kIdDeleteDown, "Joanna", {"Anna", "Banana Co"}, 1},
        {ReportDialog::kIdDeleteNumber, "Dana", {"Anna", "Banana Co", "Joanna", "Maaab"}, 1},
        {ReportDialog::kIdDeleteDate, "Maaab", {"Anna", "Banana Co", "Joanna", "Dana"}, 1},
    };
    setOptions([](ReportOptions& o) { o.idMerge = kMergeInbound; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ReportDialog report(nullptr);
        select(report, c.selected);
        report.issueCommand(c.command);
        EXPECT_EQ(namesInView(report), c.left);
        EXPECT_EQ(report.modifiedMask(), c.mask);
        for (PMINIRECORDCORE r : report.container()->records()) {
            if (callOf(r).iLog == kOutboundLog) {
                EXPECT_EQ(callOf(r).fDeleted, 0u) << "hidden outbound call " << callOf(r).pszName;
            }
        }
    }
}

TEST_F(ReportWindow, DeleteAllWithThisNameIgnoresCaseAndKeepsOthers)
{
    ASSERT_TRUE(writeAll(logs->outLog,
                         readAll(logs->outLog) +
                             "20240610\x04"
                             "090000\x04"
                             "090100\x04 \x04"
                             "1\x04"
                             "ANNA\x04\r\n"));
    ReportDialog report(nullptr);
    select(report, "Anna");
    report.issueCommand(ReportDialog::kIdDeleteName);
    EXPECT_EQ(namesInView(report), (Names{"Olaf", "Banana Co", "Joanna", "Otto", "Maaab", "Oskar", "Dana"}));
    EXPECT_EQ(report.modifiedMask(), 3u);
}

TEST_F(ReportWindow, DeletingAllViewedIncomingRewritesOnlyTheInboundLog)
{
    setOptions([](ReportOptions& o) { o.idMerge = kMergeInbound; });
    ReportDialog report(nullptr);
    select(report, "Dana");
    report.issueCommand(ReportDialog::kIdDeleteViewed);
    EXPECT_EQ(report.modifiedMask(), 1u);
    report.issueCommand(TemplateDialog::kIdOk);
    EXPECT_EQ(report.result(), TemplateDialog::kAccepted);
    EXPECT_TRUE(linesOf(logs->inLog).empty());
    EXPECT_TRUE(outUnchanged()) << "the outbound log is neither rewritten nor touched";
}

// OK when a log cannot be written (here its folder is gone): before, the edits were dropped
// without a word and the window closed. Now a message names the log, the window stays open
// with the edits, and a later OK that works saves them.
TEST_F(ReportWindow, OkThatCannotWriteSaysSoAndKeepsTheReportOpenWithItsEdits)
{
    ReportDialog report(nullptr);
    report.show();
    select(report, "Anna");
    report.issueCommand(ReportDialog::kIdDeleteThis);
    select(report, "Otto");
    report.issueCommand(ReportDialog::kIdDeleteThis);
    ASSERT_EQ(report.modifiedMask(), 3u);
    const QString unwritable = logs->path("gone/in.log");
    settings().InLog = unwritable;

    report.issueCommand(TemplateDialog::kIdOk);
    ASSERT_EQ(alerts.messages.size(), 1u);
    EXPECT_EQ(alerts.messages[0].title, "Log File Report");
    EXPECT_NE(alerts.messages[0].text.find(unwritable.toStdString()), std::string::npos) << alerts.messages[0].text;
    EXPECT_EQ(alerts.messages[0].icon, AlertIcon::Hand);
    EXPECT_TRUE(report.isVisible()) << "the report closed";
    EXPECT_EQ(namesInView(report), (Names{"Olaf", "Banana Co", "Joanna", "Maaab", "Oskar", "Dana"}));
    EXPECT_EQ(report.modifiedMask(), 1u) << "the outbound log was written; the inbound log still waits";
    EXPECT_TRUE(inUnchanged());
    EXPECT_EQ(linesOf(logs->outLog).size(), 2u);

    settings().InLog = logs->inLog;
    report.issueCommand(TemplateDialog::kIdOk);
    EXPECT_EQ(alerts.messages.size(), 1u);
    EXPECT_FALSE(report.isVisible());
    EXPECT_EQ(report.result(), TemplateDialog::kAccepted);
    ReportDialog again(nullptr);
    EXPECT_EQ(namesInView(again), (Names{"Olaf", "Banana Co", "Joanna", "Maaab", "Oskar", "Dana"}));
}

TEST_F(ReportWindow, ClosingAfterDeletionsLeavesBothLogsAlone)
{
    ReportDialog report(nullptr);
    report.show();
    select(report, "Otto");
    report.issueCommand(ReportDialog::kIdDeleteViewed);
    EXPECT_EQ(report.modifiedMask(), 3u);
    report.close();
    EXPECT_EQ(report.result(), TemplateDialog::kCancelled);
    EXPECT_TRUE(inUnchanged());
    EXPECT_TRUE(outUnchanged());

    ReportDialog again(nullptr);
    EXPECT_EQ(namesInView(again).size(), 8u);
}

TEST_F(ReportWindow, ThisAndUpOnTheThirdOfFiveDeletesTheFirstThreeAndOkSavesIt)
{
    setOptions([](ReportOptions& o) { o.idMerge = kMergeInbound; });
    ReportDialog report(nullptr);
    report.container()->setSelected(report.container()->visibleRecordAt(2), true);
    report.issueCommand(ReportDialog::kIdDeleteUp);
    report.issueCommand(TemplateDialog::kIdOk);
    const auto lines = linesOf(logs->inLog);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Maaab"), std::string::npos);
    EXPECT_NE(lines[1].find("Dana"), std::string::npos);
    EXPECT_TRUE(outUnchanged());
}

// Edits a cell in place as a user would: open the editor, type, Return.
void editInPlace(ReportDialog& report, const std::string& name, int column, const QString& text)
{
    kxwinutl::ContainerWidget* cnr = report.container();
    cnr->openEditor(recordNamed(report, name), column);
    auto* line = cnr->view()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr) << "no editor for column " << column;
    line->setText(text);
    QTest::keyClick(line, Qt::Key_Return);
    flushEvents();
}

// Opens the editor and confirms what it shows, untouched.
void confirmInPlace(ReportDialog& report, const std::string& name, int column)
{
    kxwinutl::ContainerWidget* cnr = report.container();
    cnr->openEditor(recordNamed(report, name), column);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    flushEvents();
}

TEST_F(ReportWindow, InPlaceEditsMarkTheirLogOnlyWhenTheTextChanges)
{
    ReportDialog report(nullptr);
    report.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
    QApplication::setActiveWindow(&report);

    editInPlace(report, "Anna", ReportDialog::kColName, "Anna");
    EXPECT_EQ(report.modifiedMask(), 0u) << "same text";
    for (int column : {ReportDialog::kColName, ReportDialog::kColNumber, ReportDialog::kColNote}) {
        confirmInPlace(report, "Maaab", column);
        EXPECT_EQ(report.modifiedMask(), 0u) << "untouched editor in column " << column;
    }
    EXPECT_STREQ(callOf(recordNamed(report, "Maaab")).pszNote, "call back\r\nabout invoice");

    editInPlace(report, "Otto", ReportDialog::kColNumber, "555-9999");
    EXPECT_EQ(report.modifiedMask(), 2u);
    editInPlace(report, "Anna", ReportDialog::kColName, "Zelda");
    EXPECT_EQ(report.modifiedMask(), 3u);
    EXPECT_EQ(namesInView(report).back(), "Dana") << "sorted by date, the edit moves nothing";

    report.issueCommand(TemplateDialog::kIdOk);
    auto in = linesOf(logs->inLog);
    ASSERT_EQ(in.size(), 5u);
    EXPECT_EQ(in[0],
              "20240115\x04"
              "090000\x04"
              "090500\x04 \x04"
              "555-0001\x04"
              "Zelda\x04"
              "first");
    auto out = linesOf(logs->outLog);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1],
              "20240305\x04"
              "130000\x04"
              "130100\x04 \x04"
              "555-9999\x04"
              "Otto\x04");
}

TEST_F(ReportWindow, NameEditResortsByName)
{
    setOptions([](ReportOptions& o) { o.idSort = kSortName; });
    ReportDialog report(nullptr);
    report.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
    editInPlace(report, "Anna", ReportDialog::kColName, "Zelda");
    EXPECT_EQ(namesInView(report).back(), "Zelda");
}

TEST_F(ReportWindow, ReadOnlyColumnsOpenNoEditor)
{
    ReportDialog report(nullptr);
    report.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
    for (int column : {ReportDialog::kColDate, ReportDialog::kColDirection, ReportDialog::kColMark}) {
        report.container()->openEditor(recordNamed(report, "Anna"), column);
        EXPECT_EQ(report.container()->view()->viewport()->findChild<QLineEdit*>(), nullptr) << column;
    }
}

QAction* actionWithId(QMenu* menu, int id)
{
    for (QAction* a : menu->actions()) {
        if (a->property(kxwinutl::kWindowIdProperty).toInt() == id)
            return a;
        if (QMenu* sub = a->menu())
            if (QAction* found = actionWithId(sub, id))
                return found;
    }
    return nullptr;
}

TEST_F(ReportWindow, PopupMenuEnablesTheCallbackItemsByTheMark)
{
    ReportDialog report(nullptr);
    for (const char* name : {"Maaab", "Anna"}) {
        SCOPED_TRACE(name);
        const bool marked = std::string(name) == "Maaab";
        auto* record = reinterpret_cast<ReportRecord*>(recordNamed(report, name));
        QMenu* menu = report.popupMenuFor(record);
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(actionWithId(menu, ReportDialog::kIdDial)->isEnabled());
        EXPECT_EQ(actionWithId(menu, ReportDialog::kIdCallback)->isEnabled(), marked);
        EXPECT_EQ(actionWithId(menu, ReportDialog::kIdClearCallback)->isEnabled(), marked);
        EXPECT_EQ(actionWithId(menu, ReportDialog::kIdMarkCallback)->isEnabled(), !marked);
        EXPECT_TRUE(actionWithId(menu, ReportDialog::kIdAdjust)->isEnabled());
        QAction* thisEntry = actionWithId(menu, ReportDialog::kIdDeleteThis);
        ASSERT_NE(thisEntry, nullptr);
        EXPECT_TRUE(thisEntry->isChecked()) << "the cascade's default";
        for (int id = ReportDialog::kIdDeleteViewed; id <= ReportDialog::kIdDeleteDown; ++id)
            EXPECT_NE(actionWithId(menu, id), nullptr) << id;
    }
}

TEST_F(ReportWindow, ContextMenuSelectsTheRecordUnderThePointer)
{
    ReportDialog report(nullptr);
    report.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
    PMINIRECORDCORE maaab = recordNamed(report, "Maaab");
    emit report.container()->contextMenuRequested(maaab, report.mapToGlobal(QPoint(20, 20)));
    EXPECT_EQ(report.container()->selectedRecord(), maaab);
    QMenu* menu = nullptr;
    for (QMenu* m : report.findChildren<QMenu*>())
        if (m->isVisible())
            menu = m;
    ASSERT_NE(menu, nullptr) << "no popup menu shown";
    ASSERT_NE(actionWithId(menu, ReportDialog::kIdDial), nullptr);
    EXPECT_FALSE(actionWithId(menu, ReportDialog::kIdMarkCallback)->isEnabled());
    menu->close();

    // Clear callback through the menu: the mark goes, the log is marked for rewriting.
    actionWithId(menu, ReportDialog::kIdClearCallback)->trigger();
    EXPECT_STREQ(callOf(maaab).pszCallbackMark, " ");
    EXPECT_EQ(callOf(maaab).fNoCallback, 1u);
    EXPECT_EQ(report.modifiedMask(), 1u);
    report.issueCommand(ReportDialog::kIdMarkCallback);
    EXPECT_STREQ(callOf(maaab).pszCallbackMark, "*");
    report.issueCommand(TemplateDialog::kIdOk);
    EXPECT_EQ(readAll(logs->inLog), inBefore) << "marked again: the same log";
}

TEST_F(ReportWindow, CommandsThatNeedASelectedCallDoNothingWithoutOne)
{
    ReportDialog report(nullptr);
    for (int id : {ReportDialog::kIdDeleteThis, ReportDialog::kIdDeleteViewed, ReportDialog::kIdClearCallback,
                   ReportDialog::kIdMarkCallback, ReportDialog::kIdAdjust, ReportDialog::kIdDial}) {
        report.issueCommand(id);
        EXPECT_EQ(report.modifiedMask(), 0u) << id;
    }
    EXPECT_EQ(namesInView(report).size(), 8u);
}

TEST_F(ReportWindow, ReopensWhereAndAsLargeAsItWasClosed)
{
    const QRect placed(70, 60, 620, 410);
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "close");
        settings().RptPos = Swp{};
        {
            ReportDialog report(nullptr);
            report.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
            report.setGeometry(placed.translated(ok ? 0 : 13, 0));
            QApplication::processEvents();
            if (ok)
                report.issueCommand(TemplateDialog::kIdOk);
            else
                report.close();
        }
        EXPECT_NE(settings().RptPos.cx, 0);
        ReportDialog again(nullptr);
        again.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
        EXPECT_EQ(again.geometry(), placed.translated(ok ? 0 : 13, 0));
        // The container fills the window above the buttons.
        const QWidget* cnr = again.control(ReportDialog::kIdContainer);
        EXPECT_EQ(cnr->x() + cnr->width(), again.width());
        EXPECT_EQ(cnr->y(), 0);
        EXPECT_LT(cnr->height(), again.height());
        EXPECT_GT(cnr->height(), again.height() / 2);
        // The buttons stay below it, inside the window.
        const QWidget* ok = again.control(TemplateDialog::kIdOk);
        EXPECT_GE(ok->y(), cnr->y() + cnr->height());
        EXPECT_LE(ok->y() + ok->height(), again.height());
        again.close();
    }
}

TEST_F(ReportWindow, WithoutASavedPlaceItShowsTwentyRowsAndEveryColumnBesideItsOwner)
{
    // A call with the longest name and a long note, which used to push the Name title and the
    // columns after it out of sight.
    QByteArray log = readAll(logs->inLog);
    log += "20240301\x04"
           "090000\x04"
           "091500\x04"
           " \x04"
           "1-800-555-0199\x04" +
        QByteArray(31, 'W') + "\x04" + QByteArray(200, 'n') + "\r\n";
    ASSERT_TRUE(writeAll(logs->inLog, log));
    settings().RptPos = Swp{};

    QWidget owner;
    owner.setGeometry(40, 300, 100, 160);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    ReportDialog report(&owner);
    report.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&report));
    QApplication::processEvents();

    QTableView* view = report.container()->view();
    QHeaderView* header = view->horizontalHeader();
    EXPECT_GE(view->viewport()->height(), 20 * view->verticalHeader()->defaultSectionSize());
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(header->model()->headerData(c, Qt::Horizontal).toString().toStdString());
        EXPECT_GE(header->sectionViewportPosition(c), 0);
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), view->viewport()->width())
            << "the column is in view";
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << "its title shows whole";
    }
    // Beside the owner (a few pixels apart at most), and on the screen.
    EXPECT_TRUE(report.frameGeometry().adjusted(-8, -8, 8, 8).intersects(owner.frameGeometry()));
    EXPECT_TRUE(report.screen()->availableGeometry().contains(report.frameGeometry()));
    report.close();
}

// ---- Export ----

class ReportExport : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        SetExportFileChooser([this](QWidget*, const QString& start) {
            offered.push_back(start.toStdString());
            return answer;
        });
    }
    std::vector<std::string> offered;
    QString answer;
};

TEST_F(ReportExport, WritesTheCallsInViewSortedAndReplacesAnExistingFile)
{
    answer = logs->path("calls.csv");
    ASSERT_TRUE(writeAll(answer, QByteArray(5000, 'x') + "\r\n"));
    setOptions([](ReportOptions& o) {
        o.idSort = kSortName;
        o.idCallFilter = kCallsCallback;
    });
    ReportDialog report(nullptr);
    report.issueCommand(ReportDialog::kIdExport);
    EXPECT_TRUE(alerts.messages.empty());
    EXPECT_EQ(readAll(answer),
              QByteArray("20240229,100000,100200,*,i,\"555-0002\",\"Banana Co\",\"leap day\"\r\n"
                         "20240331,120000,120100,*,i,\"555-0004\",\"Maaab\",\"call back\\r\\nabout invoice\"\r\n"
                         "20240609,140000,140100,*,o,\"555-1003\",\"Oskar\",\"yesterday\"\r\n"));

    // The second export starts from the first one's file.
    answer = logs->path("second.csv");
    report.issueCommand(ReportDialog::kIdExport);
    EXPECT_EQ(offered, (std::vector<std::string>{"*", logs->path("calls.csv").toStdString()}));
    EXPECT_EQ(linesOf(answer).size(), 3u);
    EXPECT_TRUE(inUnchanged() && outUnchanged());
    EXPECT_EQ(report.modifiedMask(), 0u);
}

TEST_F(ReportExport, DeletedCallsAreNotExported)
{
    answer = logs->path("calls.csv");
    ReportDialog report(nullptr);
    select(report, "Anna");
    report.issueCommand(ReportDialog::kIdDeleteThis);
    report.issueCommand(ReportDialog::kIdExport);
    const auto lines = linesOf(answer);
    ASSERT_EQ(lines.size(), 7u);
    for (const std::string& line : lines) // NOLINT
        EXPECT_EQ(line.find("Anna\""), std::string::npos) << line;
}

TEST_F(ReportExport, NothingInViewTouchesNoFile)
{
    setOptions([](ReportOptions& o) { SetSearchText(o.szSearchName, "nobody"); });
    ReportDialog report(nullptr);
    for (const char* name : {"new.csv", "old.csv"}) {
        SCOPED_TRACE(name);
        alerts.messages.clear();
        answer = logs->path(name);
        const bool existed = std::string(name) == "old.csv";
        if (existed) {
            ASSERT_TRUE(writeAll(answer, "keep me\r\n"));
        }
        report.issueCommand(ReportDialog::kIdExport);
        ASSERT_EQ(alerts.messages.size(), 1u);
        EXPECT_EQ(alerts.messages[0].title, "Extract to file...");
        EXPECT_EQ(alerts.messages[0].text, "There are no exportable records.");
        EXPECT_EQ(alerts.messages[0].icon, AlertIcon::Information);
        EXPECT_EQ(QFile::exists(answer), existed);
        if (existed) {
            EXPECT_EQ(readAll(answer), QByteArray("keep me\r\n"));
        }
    }
    EXPECT_EQ(offered.back(), logs->path("new.csv").toStdString()) << "the chosen name is kept even so";
}

TEST_F(ReportExport, TheFileDialogStartsWithTheLastExportName)
{
    SetExportFileChooser(nullptr); // the real dialog
    // The last export wrote its file.
    LastExportFile() = logs->path("calls.csv");
    ASSERT_TRUE(writeAll(LastExportFile(), "x\r\n"));
    std::string shown = "(no dialog)";
    QTimer::singleShot(0, [&shown] {
        QDeadlineTimer deadline(10000);
        QFileDialog* dialog = nullptr;
        while (!dialog && !deadline.hasExpired()) {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        if (!dialog)
            return;
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            shown = name->text().toStdString();
        dialog->reject();
    });
    ReportDialog report(nullptr);
    report.issueCommand(ReportDialog::kIdExport);
    EXPECT_EQ(shown, "calls.csv");
    EXPECT_TRUE(alerts.messages.empty());
}

TEST_F(ReportExport, UnopenableFileAndCancelledDialog)
{
    answer = logs->path("no-such-folder/calls.csv");
    ReportDialog report(nullptr);
    report.issueCommand(ReportDialog::kIdExport);
    ASSERT_EQ(alerts.messages.size(), 1u);
    EXPECT_EQ(alerts.messages[0].title, "Extract to file...");
    EXPECT_EQ(alerts.messages[0].text, "Cannot open output file!");
    EXPECT_EQ(alerts.messages[0].icon, AlertIcon::Hand);

    alerts.messages.clear();
    answer.clear(); // Cancel
    report.issueCommand(ReportDialog::kIdExport);
    EXPECT_TRUE(alerts.messages.empty());
    EXPECT_EQ(LastExportFile().toStdString(), logs->path("no-such-folder/calls.csv").toStdString());
}

// The export's file can be made but not written: a file-size limit below the export's size,
// with the file-size signal ignored as the program does at start. The limit is lowered for
// this process only while the export runs.
TEST_F(ReportExport, WriteFailureIsToldApartFromAFailedOpen)
{
    answer = logs->path("calls.csv");
    ASSERT_TRUE(writeAll(answer, "keep me\r\n"));
    ReportDialog report(nullptr);
    IgnoreFileSizeSignal();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    report.issueCommand(ReportDialog::kIdExport);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_EQ(alerts.messages.size(), 1u);
    EXPECT_EQ(alerts.messages[0].title, "Extract to file...");
    EXPECT_EQ(alerts.messages[0].text, "Cannot write output file! The disk may be full.");
    EXPECT_EQ(alerts.messages[0].icon, AlertIcon::Hand);
    EXPECT_EQ(readAll(answer), QByteArray("keep me\r\n"));
}

} // namespace
